/*
 * Finds static Java methods through a class loader and calls them over JNI. The constructor keeps
 * a global reference to the loader; a lookup loads the class with it and hands out a method
 * handle, which converts the arguments, makes the call and turns a Java exception into a false
 * return. Each entry into the VM first gets the calling thread's environment, attaching the thread
 * if need be, and does its work inside a local frame so that references do not pile up on threads
 * that never return to Java.
 */
#include "engine/jni/JvmBackend.h"

#include "engine/base/Log.h"
#include "engine/jni/JniHelper.h"

#include <algorithm>

#include <string>
#include <vector>

namespace engine {

// Shared by the backend and the method handles it gives out, so a handle that outlives the backend
// can still reach the VM. The loader reference goes with the backend; handles use only vm.
struct JvmBackend::Vm {
    JavaVM* vm = nullptr;
    jobject loader = nullptr; // global reference
    jmethodID loadClass = nullptr;
};

namespace {

// Detaches a thread that we attached when the thread ends; threads the VM
// already knew (the one that made it, Java's own) are left alone.
struct ThreadAttachment {
    JavaVM* vm = nullptr;
    ~ThreadAttachment()
    {
        if (vm)
            vm->DetachCurrentThread();
    }
};
// Stays null on a thread the VM already knew, and its destructor then does nothing.
thread_local ThreadAttachment t_attachment;

JNIEnv* envOf(JavaVM* vm)
{
    if (!vm)
        return nullptr;
    JNIEnv* env = nullptr;
    jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (rc == JNI_OK)
        return env;
    if (rc != JNI_EDETACHED) {
        log(LogLevel::Error, "JNI: GetEnv failed (%d)", static_cast<int>(rc));
        return nullptr;
    }
#ifdef __ANDROID__
    // Android's jni.h declares the first parameter as JNIEnv**, the JDK's as void**.
    rc = vm->AttachCurrentThread(&env, nullptr);
#else
    rc = vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
#endif
    if (rc != JNI_OK) {
        log(LogLevel::Error, "JNI: cannot attach this thread to the VM (%d)", static_cast<int>(rc));
        return nullptr;
    }
    // Reached only when this function did the attaching; a thread that GetEnv recognised has
    // returned above and must not be detached by us.
    t_attachment.vm = vm;
    return env;
}

// Decodes UTF-8 into UTF-16 for NewString; NewStringUTF wants modified UTF-8
// and mangles characters outside the BMP. Bad bytes become U+FFFD.
std::u16string utf8ToUtf16(const std::string& in)
{
    std::u16string out;
    // No sequence yields more UTF-16 units than it has bytes (four bytes give two units at most),
    // so this reservation is enough.
    out.reserve(in.size());
    size_t i = 0;
    const size_t n = in.size();
    // False past the end, so a sequence cut short by the end of the string counts as bad instead
    // of being read beyond it.
    auto cont = [&](size_t k) { return k < n && (static_cast<unsigned char>(in[k]) & 0xC0) == 0x80; };
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        // Unless a branch below accepts a whole sequence, one byte is consumed and gives one
        // U+FFFD. E2 82 41 therefore becomes U+FFFD, U+FFFD, 'A', and the valid 'A' is not
        // swallowed.
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) {
            cp = ((c & 0x1Fu) << 6) | (in[i + 1] & 0x3Fu);
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2)) {
            char32_t v = ((c & 0x0Fu) << 12) | ((in[i + 1] & 0x3Fu) << 6) | (in[i + 2] & 0x3Fu);
            // Refuses overlong forms and encoded surrogates: E0 80 80 gives v = 0, which is below
            // 0x800.
            if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
                cp = v;
                len = 3;
            }
        } else if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            char32_t v =
                ((c & 0x07u) << 18) | ((in[i + 1] & 0x3Fu) << 12) | ((in[i + 2] & 0x3Fu) << 6) | (in[i + 3] & 0x3Fu);
            if (v >= 0x10000 && v <= 0x10FFFF) {
                cp = v;
                len = 4;
            }
        }
        // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and
        // whose lower ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

// Returns a local reference, or null with an exception pending. The length is passed along, so a
// zero character inside the text does not end it.
jstring newJavaString(JNIEnv* env, const std::string& utf8)
{
    std::u16string u = utf8ToUtf16(utf8);
    return env->NewString(reinterpret_cast<const jchar*>(u.data()), static_cast<jsize>(u.size()));
}

// Clears a pending exception and logs it with `what`; false when none was
// pending. Must run inside a local frame.
bool takeException(JNIEnv* env, const std::string& what)
{
    if (!env->ExceptionCheck())
        return false;
    // Fetch and clear come before the calls below, because JNI allows very few calls while an
    // exception is pending.
    jthrowable ex = env->ExceptionOccurred();
    env->ExceptionClear();
    std::string text = "(no description)";
    jclass objectClass = env->FindClass("java/lang/Object");
    jmethodID toStringId = objectClass ? env->GetMethodID(objectClass, "toString", "()Ljava/lang/String;") : nullptr;
    if (ex && toStringId) {
        auto s = static_cast<jstring>(env->CallObjectMethod(ex, toStringId));
        if (!env->ExceptionCheck() && s) {
            if (const char* chars = env->GetStringUTFChars(s, nullptr)) {
                text = chars;
                env->ReleaseStringUTFChars(s, chars);
            }
        }
    }
    // The lookup or toString may have thrown in turn; the caller must get the environment back
    // with nothing pending.
    env->ExceptionClear();
    log(LogLevel::Warn, "JNI: %s: %s", what.c_str(), text.c_str());
    return true;
}

// Keeps every local reference made inside it from outliving the scope.
class LocalFrame {
public:
    LocalFrame(JNIEnv* env, jint capacity) : m_env(env), m_ok(env->PushLocalFrame(capacity) == 0)
    {
        // A failed push leaves an OutOfMemoryError pending, which would upset the next JNI call;
        // ok() reports the failure instead.
        if (!m_ok)
            env->ExceptionClear();
    }
    ~LocalFrame()
    {
        // Popping without a successful push would release a frame that belongs to someone else.
        if (m_ok)
            m_env->PopLocalFrame(nullptr);
    }
    bool ok() const { return m_ok; }

private:
    JNIEnv* m_env;
    bool m_ok;
};

// Owns the global class reference, which keeps the class from being unloaded and so keeps the
// method ID valid. Neither is tied to a thread, so each call only has to fetch its own thread's
// environment.
class JvmMethod : public JniMethodHandle {
public:
    JvmMethod(std::shared_ptr<JvmBackend::Vm> vm, jclass cls, jmethodID method, std::string what)
        : m_vm(std::move(vm)), m_class(cls), m_method(method), m_what(std::move(what))
    {
    }

    ~JvmMethod() override
    {
        if (JNIEnv* env = envOf(m_vm->vm))
            env->DeleteGlobalRef(m_class);
    }

    // The arguments must already match sig.params in number and kind: the loop indexes params by
    // argument, and std::get throws on another alternative.
    bool invoke(const JniSignature& sig, const JniArgs& args, JniResult& result) override
    {
        JNIEnv* env = envOf(m_vm->vm);
        if (!env)
            return false;
        // One reference for each possible string argument, with room left for those takeException
        // makes; three arguments ask for 11.
        LocalFrame frame(env, static_cast<jint>(args.size()) + 8);
        if (!frame.ok()) {
            log(LogLevel::Error, "JNI: out of local references calling %s", m_what.c_str());
            return false;
        }
        std::vector<jvalue> values(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            switch (sig.params[i]) {
            case JniType::String:
                values[i].l = newJavaString(env, std::get<std::string>(args[i]));
                if (!values[i].l) {
                    takeException(env, "cannot make a string for " + m_what);
                    return false;
                }
                break;
            case JniType::Int: values[i].i = std::get<std::int32_t>(args[i]); break;
            case JniType::Long: values[i].j = std::get<std::int64_t>(args[i]); break;
            default: return false;
            }
        }
        const jvalue* argv = values.empty() ? nullptr : values.data();
        switch (sig.result) {
        case JniType::Void:
            env->CallStaticVoidMethodA(m_class, m_method, argv);
            result = std::monostate{};
            break;
        case JniType::Boolean: result = env->CallStaticBooleanMethodA(m_class, m_method, argv) != JNI_FALSE; break;
        case JniType::Int:
            result = static_cast<std::int32_t>(env->CallStaticIntMethodA(m_class, m_method, argv));
            break;
        default: return false;
        }
        // result has been assigned even if the method threw, so it means something only when this
        // returns true.
        return !takeException(env, m_what + " threw");
    }

private:
    std::shared_ptr<JvmBackend::Vm> m_vm;
    jclass m_class; // global reference
    jmethodID m_method;
    std::string m_what;
};

} // namespace

JvmBackend::JvmBackend(JavaVM* vm, jobject classLoader) : m_vm(std::make_shared<Vm>())
{
    // Stored before anything can fail, so getJavaVM and getEnv work even on a backend without a
    // loader.
    m_vm->vm = vm;
    JNIEnv* env = envOf(vm);
    if (!env) {
        log(LogLevel::Error, "JNI: no usable Java VM");
        return;
    }
    LocalFrame frame(env, 8);
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    if (!loaderClass) {
        takeException(env, "java.lang.ClassLoader not found");
        return;
    }
    m_vm->loadClass = env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    jobject loader = classLoader;
    if (!loader) {
        jmethodID system = env->GetStaticMethodID(loaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
        if (system)
            loader = env->CallStaticObjectMethod(loaderClass, system);
    }
    if (takeException(env, "no class loader") || !loader || !m_vm->loadClass) {
        log(LogLevel::Error, "JNI: no class loader; Java methods cannot be found");
        return;
    }
    // A local reference would end with the frame and be valid on this thread only.
    m_vm->loader = env->NewGlobalRef(loader);
}

std::shared_ptr<JvmBackend> JvmBackend::withLoaderOf(JavaVM* vm, const std::string& classPath)
{
    JNIEnv* env = envOf(vm);
    std::string name = JniHelper::toBinaryClassName(classPath);
    if (!env || name.empty())
        return std::make_shared<JvmBackend>(vm);
    LocalFrame frame(env, 8);
    // FindClass wants slashes, so com.game.Main is looked up as com/game/Main.
    std::replace(name.begin(), name.end(), '.', '/');
    jclass cls = env->FindClass(name.c_str());
    jobject loader = nullptr;
    if (cls) {
        jclass classClass = env->FindClass("java/lang/Class");
        jmethodID getLoader =
            classClass ? env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;") : nullptr;
        if (getLoader)
            loader = env->CallObjectMethod(cls, getLoader);
    }
    if (takeException(env, "no class loader from " + classPath) || !loader)
        log(LogLevel::Warn, "JNI: %s gave no class loader; using the system class loader", classPath.c_str());
    // The frame is still open here, so the local loader reference stays valid while the
    // constructor makes its global one.
    return std::make_shared<JvmBackend>(vm, loader);
}

JvmBackend::~JvmBackend()
{
    if (m_vm->loader) {
        if (JNIEnv* env = envOf(m_vm->vm))
            env->DeleteGlobalRef(m_vm->loader);
    }
}

bool JvmBackend::isUsable() const { return m_vm->loader != nullptr; }

JavaVM* JvmBackend::getJavaVM() const { return m_vm->vm; }

JNIEnv* JvmBackend::getEnv() const { return envOf(m_vm->vm); }

std::shared_ptr<JniMethodHandle> JvmBackend::findStaticMethod(const std::string& className, const std::string& name,
                                                              const std::string& signature, const JniSignature&)
{
    std::string what = className + "." + name + signature;
    JNIEnv* env = envOf(m_vm->vm);
    if (!env || !m_vm->loader) {
        log(LogLevel::Warn, "JNI: no usable VM; %s not found", what.c_str());
        return nullptr;
    }
    LocalFrame frame(env, 8);
    if (!frame.ok())
        return nullptr;
    jstring jname = newJavaString(env, className);
    // If the string could not be made the call is skipped, and the check below clears the
    // exception from whichever step failed.
    auto cls = jname ? static_cast<jclass>(env->CallObjectMethod(m_vm->loader, m_vm->loadClass, jname)) : nullptr;
    if (takeException(env, "class " + className + " not found") || !cls)
        return nullptr;
    // This also initialises the class, so an exception from a static initialiser surfaces here
    // too.
    jmethodID method = env->GetStaticMethodID(cls, name.c_str(), signature.c_str());
    if (takeException(env, "no static method " + what) || !method)
        return nullptr;
    // cls ends with the frame; the handle takes over this reference and deletes it.
    auto global = static_cast<jclass>(env->NewGlobalRef(cls));
    if (!global)
        return nullptr;
    return std::make_shared<JvmMethod>(m_vm, global, method, what);
}

} // namespace engine
