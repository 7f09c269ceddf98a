#pragma once

#include "engine/jni/JniTypes.h"

#include <memory>
#include <string>

namespace engine {

// A backend's handle to one static method it has found.
class JniMethodHandle {
public:
    virtual ~JniMethodHandle() = default;
    // `args` already match `signature.params` kind for kind (int32 widened to
    // int64 where J is wanted). Sets `result` to the signature's result kind;
    // false when the call itself failed (a Java exception, a lost VM).
    virtual bool invoke(const JniSignature& signature, const JniArgs& args, JniResult& result) = 0;
};

// Where static methods live: the real JVM (JvmBackend) or C++ functions
// registered by the desktop host (NativeHostBackend).
class JniBackend {
public:
    virtual ~JniBackend() = default;
    virtual const char* getName() const = 0;
    // `className` is the binary name ("de.Quorvik.Dravello.AppActivity").
    // nullptr when the class or a method of exactly that name and signature
    // does not exist; the backend has logged why.
    virtual std::shared_ptr<JniMethodHandle> findStaticMethod(const std::string& className, const std::string& name,
                                                              const std::string& signature,
                                                              const JniSignature& parsed) = 0;
};

} // namespace engine
