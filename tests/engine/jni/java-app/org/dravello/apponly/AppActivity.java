package org.dravello.apponly;

// Only the application's own class loader sees this class, as on Android,
// where the system loader knows none of the game's classes.
public final class AppActivity {
    private AppActivity() {}

    public static int answer() {
        return 42;
    }
}
