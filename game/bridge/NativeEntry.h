#pragma once

#include <jni.h>

// The native method callCppCallback of the engine template's activity class
// org.dravello.engine.AppActivity, under its standard JNI name. The host calls
// it after a score request, on any thread.
extern "C" JNIEXPORT void JNICALL Java_org_dravello_engine_AppActivity_callCppCallback(JNIEnv* env, jclass cls);
