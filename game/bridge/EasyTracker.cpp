/*
 * Logs each analytics event or screen view and hands it to a static Java method, whose signature
 * string must list the arguments in the order they are passed.
 */
#include "game/bridge/EasyTracker.h"

#include "engine/base/Log.h"
#include "game/bridge/HostCall.h"

void EasyTracker::sendEvent(const std::string& category, const std::string& action, const std::string& label,
                            int32_t value)
{
    engine::log("ET: sendEvent c:%s, a:%s, l:%s", category.c_str(), action.c_str(), label.c_str());
    // The value travels as a Java long, widened with its sign.
    hostcall::callVoid(m_activity, "sendEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;J)V",
                       {category, action, label, static_cast<std::int64_t>(value)});
}

void EasyTracker::sendView(const std::string& name)
{
    // The log line carries no name; the name goes only to the host.
    engine::log("ET: sendView");
    hostcall::callVoid(m_activity, "sendView", "(Ljava/lang/String;)V", {name});
}
