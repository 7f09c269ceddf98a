package de.Quorvik.Dravello;

import java.util.ArrayList;
import java.util.List;

/**
 * The game's host activity as the JVM tests see it: every static method the
 * game calls, each recording its call. Arguments are recorded with their
 * Java type ("S:" text, "I:" int, "J:" long) so a test can tell them apart.
 */
public final class AppActivity {
    private static final List<String[]> calls = new ArrayList<>();

    /** What isGPGSupported answers. */
    public static volatile boolean gpgSupported = true;
    /** What collectScore answers. */
    public static volatile int score = 0;
    /** The thread on which collectScore last ran. */
    public static volatile String collectThread = "";

    private AppActivity() {}

    public static void record(String name, Object... args) {
        String[] call = new String[args.length + 1];
        call[0] = name;
        for (int i = 0; i < args.length; ++i) {
            Object a = args[i];
            String tag = a instanceof String ? "S:" : a instanceof Long ? "J:" : a instanceof Integer ? "I:" : "?:";
            call[i + 1] = tag + a;
        }
        synchronized (calls) {
            calls.add(call);
        }
    }

    public static int callCount() {
        synchronized (calls) {
            return calls.size();
        }
    }

    /** Part k of call i: 0 the method name, then the arguments. */
    public static String callPart(int i, int k) {
        synchronized (calls) {
            String[] call = calls.get(i);
            return k < call.length ? call[k] : null;
        }
    }

    public static int callLength(int i) {
        synchronized (calls) {
            return calls.get(i).length;
        }
    }

    public static void clearCalls() {
        synchronized (calls) {
            calls.clear();
        }
    }

    // --- analytics ------------------------------------------------------------
    public static void sendEvent(String category, String action, String label, long value) {
        record("sendEvent", category, action, label, value);
    }

    public static void sendView(String name) {
        record("sendView", name);
    }

    // --- game service -----------------------------------------------------------
    public static boolean isGPGSupported() {
        record("isGPGSupported");
        return gpgSupported;
    }

    public static void connectToPlay() {
        record("connectToPlay");
    }

    public static void openLeaderboard(int board) {
        record("openLeaderboard", board);
    }

    public static void submitScoreToLeaderboard(int score) {
        record("submitScoreToLeaderboard", score);
    }

    public static void openLeaderboardUI() {
        record("openLeaderboardUI");
    }

    public static void checkAchievements(String list) {
        record("checkAchievements", list);
    }

    public static void openAchievement(int id) {
        record("openAchievement", id);
    }

    public static void updateAchievement(int percent) {
        record("updateAchievement", percent);
    }

    public static void showAchievements() {
        record("showAchievements");
    }

    public static void requestScoreFromLeaderboard() {
        record("requestScoreFromLeaderboard");
    }

    public static int collectScore() {
        record("collectScore");
        collectThread = Thread.currentThread().getName();
        return score;
    }

    // --- web pages ------------------------------------------------------------------
    public static void openURL(String url) {
        record("openURL", url);
    }
}
