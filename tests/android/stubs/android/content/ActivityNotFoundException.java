package android.content;

/** Stand-in for compiling the project's Java classes without the Android SDK. */
public class ActivityNotFoundException extends RuntimeException {
    private static final long serialVersionUID = 1L;
}
