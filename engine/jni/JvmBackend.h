#pragma once

#include "engine/jni/JniBackend.h"

#include <jni.h>

#include <memory>
#include <string>

namespace engine {

// Static methods of a real Java VM. On Android the VM comes from JNI_OnLoad
// and the class loader from the activity; the desktop JVM tests make their VM
// with JNI_CreateJavaVM. Classes are found through the class loader by their
// binary name, as the Android loader resolves them; a thread that calls in is
// attached on first use and detached when it ends.
class JvmBackend : public JniBackend {
public:
    // `classLoader`: a java.lang.ClassLoader that sees the application's
    // classes (a local or global reference; the backend keeps its own global
    // one), or nullptr for the system class loader.
    explicit JvmBackend(JavaVM* vm, jobject classLoader = nullptr);
    ~JvmBackend() override;

    // A backend on the class loader of `classPath`'s class, found with
    // FindClass on the calling thread. Inside JNI_OnLoad that is the loader of
    // the application that loaded the library, the one Android's native
    // threads lack. Falls back to the system class loader, with a log line.
    static std::shared_ptr<JvmBackend> withLoaderOf(JavaVM* vm, const std::string& classPath);

    JvmBackend(const JvmBackend&) = delete;
    JvmBackend& operator=(const JvmBackend&) = delete;

    // False when no class loader could be had (the backend then finds nothing).
    bool isUsable() const;
    JavaVM* getJavaVM() const;
    // The calling thread's environment, attaching the thread if need be;
    // nullptr when the VM refuses.
    JNIEnv* getEnv() const;

    const char* getName() const override { return "JVM"; }
    std::shared_ptr<JniMethodHandle> findStaticMethod(const std::string& className, const std::string& name,
                                                      const std::string& signature,
                                                      const JniSignature& parsed) override;

    struct Vm;

private:
    std::shared_ptr<Vm> m_vm;
};

} // namespace engine
