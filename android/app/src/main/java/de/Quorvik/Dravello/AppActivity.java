package de.Quorvik.Dravello;

import android.content.ActivityNotFoundException;
import android.content.Intent;
import android.net.Uri;
import android.util.Log;

/**
 * The game's host activity: every static method the game calls through JNI,
 * with the names and signatures the game looks up. This build carries no
 * analytics SDK and no Google Play Games client: analytics go to the system
 * log, the game service answers that it is unavailable (the game then shows
 * its sign-in button), and the best submitted score is kept for collectScore.
 */
public final class AppActivity extends org.dravello.engine.AppActivity {
    private static final String TAG = "host";
    private static volatile int bestScore = 0;
    private static volatile int leaderboard = 0;

    // --- analytics --------------------------------------------------------------
    public static void sendEvent(String category, String action, String label, long value) {
        Log.i(TAG, "event " + category + " / " + action + " / " + label + " = " + value);
    }

    public static void sendView(String name) {
        Log.i(TAG, "view " + name);
    }

    // --- game service -------------------------------------------------------------
    public static boolean isGPGSupported() {
        return false;
    }

    public static void connectToPlay() {
        Log.i(TAG, "sign-in asked; this build has no Google Play Games client");
    }

    public static void openLeaderboard(int board) {
        leaderboard = board;
    }

    public static void submitScoreToLeaderboard(int score) {
        if (score > bestScore)
            bestScore = score;
        Log.i(TAG, "score " + score + " for leaderboard " + leaderboard);
    }

    public static void openLeaderboardUI() {
        Log.i(TAG, "leaderboard " + leaderboard + " asked for");
    }

    public static void checkAchievements(String achievements) {
        Log.i(TAG, "achievements " + achievements);
    }

    public static void openAchievement(int id) {
        Log.i(TAG, "achievement " + id);
    }

    public static void updateAchievement(int percent) {
        Log.i(TAG, "achievement progress " + percent);
    }

    public static void showAchievements() {
        Log.i(TAG, "achievements asked for");
    }

    /** Answers on a thread of its own, as a game service would, through the game's callback. */
    public static void requestScoreFromLeaderboard() {
        new Thread(org.dravello.engine.AppActivity::callCppCallback, "score-answer").start();
    }

    public static int collectScore() {
        return bestScore;
    }

    // --- web pages ------------------------------------------------------------------
    /** Opens web addresses only (http and https), in the browser. */
    public static void openURL(String url) {
        final org.dravello.engine.AppActivity activity = current();
        final Uri uri = url == null ? null : Uri.parse(url);
        final String scheme = uri == null ? null : uri.getScheme();
        if (activity == null || scheme == null || !(scheme.equals("http") || scheme.equals("https"))) {
            Log.w(TAG, "not opened: " + url);
            return;
        }
        activity.runOnUiThread(() -> {
            try {
                activity.startActivity(new Intent(Intent.ACTION_VIEW, uri));
            } catch (ActivityNotFoundException e) {
                Log.w(TAG, "no browser for " + url);
            }
        });
    }
}
