package android.os;

/** Stand-in for compiling the project's Java classes without the Android SDK. */
public final class Bundle {}
