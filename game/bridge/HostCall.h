#pragma once

#include "engine/jni/JniHelper.h"

#include <optional>

// The common road to a static host method: look it up, and if it exists call
// it. A missing method ends the operation silently (the lookup has logged it).
namespace hostcall {

inline std::optional<engine::JniStaticMethod> find(const char* classPath, const char* name, const char* signature)
{
    return engine::JniHelper::getStaticMethodInfo(classPath, name, signature);
}

inline void callVoid(const char* classPath, const char* name, const char* signature, const engine::JniArgs& args = {})
{
    if (auto method = find(classPath, name, signature))
        method->callVoid(args);
}

} // namespace hostcall
