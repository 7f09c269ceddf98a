#include "game/state/Conf.h"

#include "engine/base/Log.h"
#include "game/bridge/HostCall.h"

// The host decides what to do with the address; it goes over unchecked.
void Conf::openURL(const char* url)
{
    if (!url) {
        engine::log(engine::LogLevel::Warn, "Conf: openURL without an address");
        return;
    }
    hostcall::callVoid("de/Quorvik/Dravello.AppActivity", "openURL", "(Ljava/lang/String;)V", {std::string(url)});
}
