/*
 * Finds static Java methods through the process's current backend and calls them with checked
 * arguments. getStaticMethodInfo validates the class path, method name and signature before it
 * asks the backend, and packs the handle it gets with the parsed signature into a JniStaticMethod.
 * The typed calls all go through JniStaticMethod::call, which compares the result kind, matches
 * the arguments, invokes the handle and checks the kind of the answer. The backend is shared state
 * behind a mutex; a method already found keeps its own handle and does not look at it again.
 */
#include "engine/jni/JniHelper.h"

#include "engine/base/Log.h"

#include <mutex>

namespace engine {
namespace {

std::mutex g_backendMutex;
std::shared_ptr<JniBackend> g_backend;

// A digit is refused only at the start of a part: "a/b1" passes, "a/1b" does not.
bool isIdentifierByte(unsigned char c, bool first)
{
    if (c >= 0x80) // part of a non-ASCII letter; Java identifiers may hold them
        return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$')
        return true;
    return !first && c >= '0' && c <= '9';
}

// Depends on the order of the alternatives in JniArg, and is used only to word the mismatch
// message.
const char* kindName(const JniArg& arg)
{
    switch (arg.index()) {
    case 0: return "String";
    case 1: return "int";
    default: return "long";
    }
}

// Checks the arguments against the parameters and widens int to long where the
// signature wants J. nullopt (logged) on a mismatch.
std::optional<JniArgs> matchArgs(const JniStaticMethod& m, const JniArgs& args)
{
    const auto& params = m.getParsedSignature().params;
    if (args.size() != params.size()) {
        log(LogLevel::Error, "JNI: %s.%s%s takes %zu arguments, got %zu", m.getClassName().c_str(), m.getName().c_str(),
            m.getSignature().c_str(), params.size(), args.size());
        return std::nullopt;
    }
    JniArgs out;
    out.reserve(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        const JniArg& a = args[i];
        bool ok = false;
        switch (params[i]) {
        case JniType::String: ok = std::holds_alternative<std::string>(a); break;
        case JniType::Int: ok = std::holds_alternative<std::int32_t>(a); break;
        // An int is widened and appended here, and `continue` skips the check and the push_back
        // below, which would add the argument a second time.
        case JniType::Long:
            if (auto* narrow = std::get_if<std::int32_t>(&a)) {
                out.emplace_back(static_cast<std::int64_t>(*narrow));
                continue;
            }
            ok = std::holds_alternative<std::int64_t>(a);
            break;
        // Parameters of any other kind leave `ok` false, so the call is refused.
        default: break;
        }
        if (!ok) {
            log(LogLevel::Error, "JNI: %s.%s%s argument %zu wants %s, got %s", m.getClassName().c_str(),
                m.getName().c_str(), m.getSignature().c_str(), i + 1, toString(params[i]), kindName(a));
            return std::nullopt;
        }
        out.push_back(a);
    }
    return out;
}

} // namespace

JniStaticMethod::JniStaticMethod(std::string className, std::string name, std::string signature, JniSignature parsed,
                                 std::shared_ptr<JniMethodHandle> handle)
    : m_className(std::move(className)),
      m_name(std::move(name)),
      m_signature(std::move(signature)),
      m_parsed(std::move(parsed)),
      m_handle(std::move(handle))
{
}

// Fails without reaching Java when the method returns another kind than the caller asked for:
// callInt on a method ending in V stops at this first test.
bool JniStaticMethod::call(JniType expected, const JniArgs& args, JniResult& result) const
{
    if (m_parsed.result != expected) {
        log(LogLevel::Error, "JNI: %s.%s%s returns %s, called for %s", m_className.c_str(), m_name.c_str(),
            m_signature.c_str(), toString(m_parsed.result), toString(expected));
        return false;
    }
    auto matched = matchArgs(*this, args);
    // matchArgs has already logged its mismatch; a missing handle fails without a log line.
    if (!matched || !m_handle)
        return false;
    if (!m_handle->invoke(m_parsed, *matched, result))
        return false;
    // A backend that answers the wrong kind is a fault of that backend; never
    // hand it on as if it were the method's answer.
    size_t wanted = expected == JniType::Void ? 0 : expected == JniType::Boolean ? 1 : 2;
    // The index follows the order of JniResult: 0 for nothing, 1 for a boolean, 2 for an int.
    // Because of this test, the std::get in callBoolean and callInt cannot throw.
    if (result.index() != wanted) {
        log(LogLevel::Error, "JNI: %s.%s%s answered the wrong kind of value", m_className.c_str(), m_name.c_str(),
            m_signature.c_str());
        return false;
    }
    return true;
}

bool JniStaticMethod::callVoid(const JniArgs& args) const
{
    JniResult r;
    return call(JniType::Void, args, r);
}

// An empty optional means the call failed, which differs from a method that answered false, so
// callers must test the optional before its value.
std::optional<bool> JniStaticMethod::callBoolean(const JniArgs& args) const
{
    JniResult r;
    if (!call(JniType::Boolean, args, r))
        return std::nullopt;
    return std::get<bool>(r);
}

std::optional<std::int32_t> JniStaticMethod::callInt(const JniArgs& args) const
{
    JniResult r;
    if (!call(JniType::Int, args, r))
        return std::nullopt;
    return std::get<std::int32_t>(r);
}

void JniHelper::setBackend(std::shared_ptr<JniBackend> backend)
{
    std::lock_guard lock(g_backendMutex);
    g_backend = std::move(backend);
}

// Hands out a shared reference, so a lookup under way keeps its backend alive even if setBackend
// replaces it meanwhile. The lock covers only the copy, not the use.
std::shared_ptr<JniBackend> JniHelper::getBackend()
{
    std::lock_guard lock(g_backendMutex);
    return g_backend;
}

// Both separators become dots, so "a/b.C" and "a/b/C" give "a.b.C". partStart is true at the start
// and after each separator; meeting a separator or the end while it is true means an empty part,
// as in "a//b" or "a/".
std::string JniHelper::toBinaryClassName(std::string_view classPath)
{
    std::string out;
    out.reserve(classPath.size());
    bool partStart = true;
    for (char ch : classPath) {
        if (ch == '/' || ch == '.') {
            if (partStart)
                return {}; // empty part
            out.push_back('.');
            partStart = true;
            continue;
        }
        if (!isIdentifierByte(static_cast<unsigned char>(ch), partStart))
            return {};
        out.push_back(ch);
        partStart = false;
    }
    if (partStart)
        return {}; // empty, or ends with a separator
    return out;
}

std::optional<JniStaticMethod> JniHelper::getStaticMethodInfo(const std::string& classPath,
                                                              const std::string& methodName,
                                                              const std::string& signature)
{
    auto backend = getBackend();
    if (!backend) {
        log(LogLevel::Warn, "JNI: no backend; %s.%s%s not found", classPath.c_str(), methodName.c_str(),
            signature.c_str());
        return std::nullopt;
    }
    std::string className = toBinaryClassName(classPath);
    if (className.empty()) {
        log(LogLevel::Error, "JNI: malformed class path \"%s\"", classPath.c_str());
        return std::nullopt;
    }
    // toBinaryClassName serves as the identifier check, but it would accept "a.b" as two parts, so
    // separators are ruled out separately. "<init>" fails on its first character.
    if (toBinaryClassName(methodName).empty() || methodName.find_first_of("./") != std::string::npos) {
        log(LogLevel::Error, "JNI: malformed method name \"%s\"", methodName.c_str());
        return std::nullopt;
    }
    auto parsed = JniSignature::parse(signature);
    if (!parsed) {
        log(LogLevel::Error, "JNI: signature %s of %s.%s is malformed or has types we cannot pass", signature.c_str(),
            className.c_str(), methodName.c_str());
        return std::nullopt;
    }
    // Runs before className and *parsed are moved into the result below, as it still needs both.
    auto handle = backend->findStaticMethod(className, methodName, signature, *parsed);
    if (!handle)
        return std::nullopt;
    return JniStaticMethod(std::move(className), methodName, signature, std::move(*parsed), std::move(handle));
}

} // namespace engine
