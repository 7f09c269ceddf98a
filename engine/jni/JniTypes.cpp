/*
 * Turns a JNI signature string into parameter types and a result type in one left-to-right walk. A
 * private helper reads one descriptor at a shared position and moves that position past it; the
 * parser calls it in a loop for the parameters and once more for the result. Anything unexpected
 * ends the walk, so a caller gets a whole signature or none.
 */
#include "engine/jni/JniTypes.h"

namespace engine {
namespace {

// One field descriptor at `pos`; advances past it. nullopt for anything we
// cannot pass or that is not a descriptor at all.
std::optional<JniType> parseType(std::string_view s, size_t& pos)
{
    if (pos >= s.size())
        return std::nullopt;
    switch (s[pos]) {
    case 'V': ++pos; return JniType::Void;
    case 'Z': ++pos; return JniType::Boolean;
    case 'I': ++pos; return JniType::Int;
    case 'J': ++pos; return JniType::Long;
    case 'L': {
        constexpr std::string_view kString = "Ljava/lang/String;";
        if (s.substr(pos, kString.size()) != kString)
            return std::nullopt;
        pos += kString.size();
        return JniType::String;
    }
    default: return std::nullopt;
    }
}

} // namespace

std::optional<JniSignature> JniSignature::parse(std::string_view s)
{
    if (s.empty() || s[0] != '(')
        return std::nullopt;
    JniSignature sig;
    size_t pos = 1;
    // For "(Ljava/lang/String;J)V" pos runs 1, 19, 20, where ')' stops the loop.
    while (pos < s.size() && s[pos] != ')') {
        auto type = parseType(s, pos);
        if (!type || *type == JniType::Void || *type == JniType::Boolean)
            return std::nullopt;
        sig.params.push_back(*type);
    }
    if (pos >= s.size())
        return std::nullopt;
    ++pos; // ')'
    auto result = parseType(s, pos);
    // The result must end the text, so "()VV" fails here with pos 3 of 4.
    if (!result || pos != s.size())
        return std::nullopt;
    if (*result != JniType::Void && *result != JniType::Boolean && *result != JniType::Int)
        return std::nullopt;
    sig.result = *result;
    return sig;
}

const char* toString(JniType type)
{
    switch (type) {
    case JniType::Void: return "void";
    case JniType::Boolean: return "boolean";
    case JniType::Int: return "int";
    case JniType::Long: return "long";
    case JniType::String: return "String";
    }
    return "?";
}

} // namespace engine
