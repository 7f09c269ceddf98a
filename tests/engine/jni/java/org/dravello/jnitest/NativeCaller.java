package org.dravello.jnitest;

// Calls back into C++ through a native method that the JVM binds by its
// standard JNI symbol name; the library is linked into the test program.
public final class NativeCaller {
    static {
        System.loadLibrary("dravello_jni_test");
    }

    private NativeCaller() {}

    public static native void nativeCallback(int value, String text);

    public static void callNative(int value, String text) {
        nativeCallback(value, text + "!");
    }
}
