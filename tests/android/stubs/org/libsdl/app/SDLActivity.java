package org.libsdl.app;

/** Stand-in for SDL's activity (its sources come with SDL's, android/README.md). */
public class SDLActivity extends android.app.Activity {
    protected String[] getLibraries() { return new String[] {"SDL2", "main"}; }
    @Override
    protected void onCreate(android.os.Bundle savedInstanceState) {}
    @Override
    protected void onDestroy() {}
}
