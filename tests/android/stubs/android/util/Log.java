package android.util;

/** Stand-in for compiling the project's Java classes without the Android SDK. */
public final class Log {
    public static int i(String tag, String msg) { return 0; }
    public static int w(String tag, String msg) { return 0; }
}
