/*
 * Forwards the Java activity's native call straight to the score handling, on the caller's thread.
 */
#include "game/bridge/NativeEntry.h"

#include "game/bridge/GameSharing.h"

extern "C" JNIEXPORT void JNICALL Java_org_dravello_engine_AppActivity_callCppCallback(JNIEnv*, jclass)
{
    GameSharing::onScoreCallback();
}
