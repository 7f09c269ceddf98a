package android.app;

/** Stand-in for compiling the project's Java classes without the Android SDK. */
public class Activity {
    protected void onCreate(android.os.Bundle savedInstanceState) {}
    protected void onDestroy() {}
    public void finish() {}
    public final void runOnUiThread(Runnable action) { action.run(); }
    public void startActivity(android.content.Intent intent) {}
}
