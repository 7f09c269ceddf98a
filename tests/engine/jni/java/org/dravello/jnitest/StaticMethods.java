package org.dravello.jnitest;

// Static methods of each kind the engine calls; they keep what arrived in
// fields that the test reads back through plain JNI.
public final class StaticMethods {
    public static String text1;
    public static String text2;
    public static String text3;
    public static long lastLong;
    public static int lastInt;
    public static int calls;
    public static boolean available = true;
    public static int score = 4711;

    private StaticMethods() {}

    public static void sendEvent(String category, String action, String label, long value) {
        text1 = category;
        text2 = action;
        text3 = label;
        lastLong = value;
        calls++;
    }

    public static void sendView(String name) {
        text1 = name;
        calls++;
    }

    public static void openLeaderboard(int board) {
        lastInt = board;
        calls++;
    }

    public static boolean isGPGSupported() {
        calls++;
        return available;
    }

    public static int collectScore() {
        calls++;
        return score;
    }

    public static void fail(String why) {
        calls++;
        throw new IllegalStateException(why);
    }

    public static int failInt() {
        throw new ArithmeticException("no score");
    }

    // A loader over a folder of classes that the system loader cannot see.
    public static ClassLoader appLoader(String folder) throws java.net.MalformedURLException {
        return new java.net.URLClassLoader(new java.net.URL[] {new java.io.File(folder).toURI().toURL()});
    }

    // Not static: a static lookup must not find it.
    public void instanceMethod() {}
}
