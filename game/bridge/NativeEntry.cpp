// The host's one call into the game, after a score request. It may arrive on
// any thread of the host.
#include "game/bridge/GameSharing.h"

#include <jni.h>

extern "C" JNIEXPORT void JNICALL Java_org_dravello_engine_AppActivity_callCppCallback(JNIEnv*, jclass)
{
    GameSharing::onScoreCallback();
}
