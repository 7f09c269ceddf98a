package org.dravello.launchtest;

import java.io.File;

/**
 * Does what SDL's Android activity does with the game's library: loads it,
 * runs its SDL_main on a Java thread of its own, and tells it when the
 * activity pauses, resumes and is destroyed. The native methods are SDL's
 * Android glue, which the test program stands in for.
 */
public final class ActivityLifecycle {
    private ActivityLifecycle() {}

    static native int nativeRunMain(String library, String function, String[] arguments);
    static native void nativePause();
    static native void nativeResume();
    static native void nativeQuit();

    private static Thread sdlThread;
    /** SDL_main's result once it returned; -1000 before. */
    public static volatile int status = -1000;

    /** onCreate: the library is loaded first, as SDLActivity.loadLibraries does. */
    public static String loadLibrary(String name) {
        System.loadLibrary(name);
        for (String dir : System.getProperty("java.library.path").split(File.pathSeparator)) {
            File f = new File(dir, System.mapLibraryName(name));
            if (f.isFile())
                return f.getAbsolutePath();
        }
        return "";
    }

    /** Then SDL's thread runs the library's main entry. */
    public static void start(String library, String[] arguments) {
        sdlThread = new Thread(() -> status = nativeRunMain(library, "SDL_main", arguments), "SDLThread");
        sdlThread.start();
    }

    public static void onPause() { nativePause(); }
    public static void onResume() { nativeResume(); }
    public static void onDestroy() { nativeQuit(); }

    /** True once SDL's thread has ended within the time given. */
    public static boolean join(long millis) throws InterruptedException {
        sdlThread.join(millis);
        return !sdlThread.isAlive();
    }
}
