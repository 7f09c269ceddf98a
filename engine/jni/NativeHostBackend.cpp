/*
 * Answers static method calls with C++ functions kept in a map sorted by class, name and
 * signature. Registration converts the class path to its binary name and checks the signature; a
 * lookup, which expects that binary name, wraps the stored function in a handle. The mutex guards
 * the map and is not held while a function runs, so a function may itself register or look up
 * methods.
 */
#include "engine/jni/NativeHostBackend.h"

#include "engine/base/Log.h"
#include "engine/jni/JniHelper.h"

#include <exception>

namespace engine {
namespace {

// Shares ownership of the function, so a handle already given out goes on calling it after
// unregisterAll or after a later registration replaces the map entry.
class NativeMethod : public JniMethodHandle {
public:
    explicit NativeMethod(std::shared_ptr<NativeHostBackend::Function> fn) : m_fn(std::move(fn)) {}

    // A host function that throws fails the call, as a Java exception would;
    // nothing is thrown on into the game.
    bool invoke(const JniSignature&, const JniArgs& args, JniResult& result) override
    {
        try {
            result = (*m_fn)(args);
            return true;
        } catch (const std::exception& e) {
            log(LogLevel::Warn, "JNI: native host method threw: %s", e.what());
        } catch (...) {
            log(LogLevel::Warn, "JNI: native host method threw");
        }
        return false;
    }

private:
    std::shared_ptr<NativeHostBackend::Function> m_fn;
};

} // namespace

bool NativeHostBackend::registerStaticMethod(const std::string& classPath, const std::string& name,
                                             const std::string& signature, Function function)
{
    std::string className = JniHelper::toBinaryClassName(classPath);
    // An empty function is refused now, as calling it later would throw std::bad_function_call.
    if (className.empty() || !JniSignature::parse(signature) || !function) {
        log(LogLevel::Error, "JNI: cannot register %s.%s%s (malformed class path, signature or no function)",
            classPath.c_str(), name.c_str(), signature.c_str());
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_methods[Key{className, name, signature}] = std::make_shared<Function>(std::move(function));
    return true;
}

void NativeHostBackend::unregisterAll()
{
    std::lock_guard lock(m_mutex);
    m_methods.clear();
}

std::shared_ptr<JniMethodHandle> NativeHostBackend::findStaticMethod(const std::string& className,
                                                                     const std::string& name,
                                                                     const std::string& signature, const JniSignature&)
{
    std::lock_guard lock(m_mutex);
    auto it = m_methods.find(Key{className, name, signature});
    if (it != m_methods.end())
        return std::make_shared<NativeMethod>(it->second);
    // Tell a missing class from a missing method, as the JVM's errors do.
    auto first = m_methods.lower_bound(Key{className, "", ""});
    // Keys sort by class first, so lower_bound lands on this class's first entry if it has one,
    // and otherwise on a later class or the end.
    bool classKnown = first != m_methods.end() && std::get<0>(first->first) == className;
    if (!classKnown)
        log(LogLevel::Warn, "JNI: class %s not found", className.c_str());
    else
        log(LogLevel::Warn, "JNI: no static method %s.%s%s", className.c_str(), name.c_str(), signature.c_str());
    return nullptr;
}

} // namespace engine
