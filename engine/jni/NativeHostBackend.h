#pragma once

#include "engine/jni/JniBackend.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace engine {

// The desktop's stand-in for the host activity: C++ functions registered
// under class path, method name and JNI signature. Lookups follow the JVM's
// rules: the class must exist and the name and signature must match exactly.
class NativeHostBackend : public JniBackend {
public:
    // Receives arguments that match the signature kind for kind (int64 for J,
    // int32 for I, std::string for String) and answers the signature's result
    // kind (std::monostate for V, bool for Z, int32 for I).
    using Function = std::function<JniResult(const JniArgs& args)>;

    // False, with a log line, for a malformed class path or signature. A later
    // registration under the same key replaces the earlier one.
    bool registerStaticMethod(const std::string& classPath, const std::string& name, const std::string& signature,
                              Function function);
    void unregisterAll();

    const char* getName() const override { return "native host"; }
    std::shared_ptr<JniMethodHandle> findStaticMethod(const std::string& className, const std::string& name,
                                                      const std::string& signature,
                                                      const JniSignature& parsed) override;

private:
    using Key = std::tuple<std::string, std::string, std::string>; // class, name, signature
    std::mutex m_mutex;
    std::map<Key, std::shared_ptr<Function>> m_methods;
};

} // namespace engine
