package android.content;

/** Stand-in for compiling the project's Java classes without the Android SDK. */
public class Intent {
    public static final String ACTION_VIEW = "android.intent.action.VIEW";
    public Intent(String action, android.net.Uri uri) {}
}
