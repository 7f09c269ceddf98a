package org.dravello.engine;

/**
 * The engine template's activity: it declares the game's native callback and
 * answers exitGame.
 */
public final class AppActivity {
    private AppActivity() {}

    /** Implemented by the game's library. */
    public static native void callCppCallback();

    public static void exitGame() {
        de.Quorvik.Dravello.AppActivity.record("exitGame");
    }

    /** Loads the library that holds the native side, as the real activity does. */
    public static void loadNativeLibrary(String name) {
        System.loadLibrary(name);
    }

    /** Calls back into the game from a fresh Java thread and waits for it. */
    public static void callCppCallbackFromNewThread() throws InterruptedException {
        Thread t = new Thread(AppActivity::callCppCallback, "host-score-callback");
        t.start();
        t.join();
    }
}
