package org.dravello.engine;

import android.os.Bundle;

import org.libsdl.app.SDLActivity;

/**
 * The engine's activity: SDL's, which loads the native libraries (the game's
 * last, so that SDL runs its SDL_main) and sends it the lifecycle events. It
 * declares the game's native callback and answers exitGame.
 */
public class AppActivity extends SDLActivity {
    private static volatile AppActivity current;

    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "SDL2_image", "SDL2_ttf", "SDL2_mixer", "dravello"};
    }

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        super.onCreate(savedInstanceState);
        current = this;
    }

    @Override
    protected void onDestroy() {
        if (current == this)
            current = null;
        super.onDestroy();
    }

    /** The activity on screen, or null. */
    protected static AppActivity current() {
        return current;
    }

    /** In the game's library: the host calls it once a score it was asked for is ready. */
    public static native void callCppCallback();

    /** The game asks to end: the activity finishes on its own thread. */
    public static void exitGame() {
        AppActivity activity = current;
        if (activity != null)
            activity.runOnUiThread(activity::finish);
    }
}
