#pragma once

// The engine's JNI support: look up a static Java method by class path, name
// and JNI signature, then call it with text, int and long arguments.
//
//   auto m = JniHelper::getStaticMethodInfo("de/Quorvik/Dravello.AppActivity",
//                                           "sendEvent",
//                                           "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;J)V");
//   if (m)
//       m->callVoid({category, action, label, std::int64_t(value)});
//
// The backend is the real JVM on Android and in the JVM tests (JvmBackend.h)
// and registered C++ functions on the desktop (NativeHostBackend.h).

#include "engine/jni/JniBackend.h"
#include "engine/jni/JniTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// A static method that was found. Calls check the arguments against the
// signature (a mismatch logs and fails without calling) and never leave a Java
// exception pending: it is logged and the call reports failure.
class JniStaticMethod {
public:
    JniStaticMethod(std::string className, std::string name, std::string signature, JniSignature parsed,
                    std::shared_ptr<JniMethodHandle> handle);

    const std::string& getClassName() const { return m_className; }
    const std::string& getName() const { return m_name; }
    const std::string& getSignature() const { return m_signature; }
    const JniSignature& getParsedSignature() const { return m_parsed; }

    // For a method whose result is V; false when the call failed.
    bool callVoid(const JniArgs& args = {}) const;
    // For Z; nullopt when the call failed.
    std::optional<bool> callBoolean(const JniArgs& args = {}) const;
    // For I; nullopt when the call failed.
    std::optional<std::int32_t> callInt(const JniArgs& args = {}) const;

private:
    bool call(JniType expected, const JniArgs& args, JniResult& result) const;

    std::string m_className;
    std::string m_name;
    std::string m_signature;
    JniSignature m_parsed;
    std::shared_ptr<JniMethodHandle> m_handle;
};

class JniHelper {
public:
    // The process's backend; nullptr leaves none, and every lookup fails.
    static void setBackend(std::shared_ptr<JniBackend> backend);
    static std::shared_ptr<JniBackend> getBackend();

    // The class path "de/Quorvik/Dravello.AppActivity" (slashes between the
    // package parts, a dot before the class) and the plain JNI form
    // "de/Quorvik/Dravello/AppActivity" both name the binary class
    // "de.Quorvik.Dravello.AppActivity", as the Android class loader sees it.
    // "" for a path that names no class (empty parts, stray characters).
    static std::string toBinaryClassName(std::string_view classPath);

    // nullopt, with one log line, when there is no backend, the class path or
    // signature is malformed, or no static method of exactly this name and
    // signature exists on the class.
    static std::optional<JniStaticMethod>
    getStaticMethodInfo(const std::string& classPath, const std::string& methodName, const std::string& signature);
};

} // namespace engine
