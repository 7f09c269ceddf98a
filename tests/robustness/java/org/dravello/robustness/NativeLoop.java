package org.dravello.robustness;

/** Calls the game's native entry from Java threads, as the host does after a score request. */
public final class NativeLoop {
    private NativeLoop() {}

    /** One new Java thread calls the native entry {@code times} times in a row. */
    public static void fromOneThread(int times) throws InterruptedException {
        Thread t = new Thread(() -> {
            for (int i = 0; i < times; ++i)
                org.dravello.engine.AppActivity.callCppCallback();
        }, "host-score-callback");
        t.start();
        t.join();
    }

    /** Each call from a Java thread of its own. */
    public static void fromNewThreads(int times) throws InterruptedException {
        for (int i = 0; i < times; ++i) {
            Thread t = new Thread(org.dravello.engine.AppActivity::callCppCallback, "host-score-callback-" + i);
            t.start();
            t.join();
        }
    }
}
