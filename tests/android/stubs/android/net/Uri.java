package android.net;

/** Stand-in for compiling the project's Java classes without the Android SDK. */
public abstract class Uri {
    public static Uri parse(String uriString) { return null; }
    public abstract String getScheme();
}
