#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// One argument of a static Java method: text (UTF-8 bytes, arrives as a
// java.lang.String), a Java int (I) or a Java long (J). An int32 passed where
// the signature wants J is widened with its sign, so -1 arrives as -1L.
using JniArg = std::variant<std::string, std::int32_t, std::int64_t>;
using JniArgs = std::vector<JniArg>;

// What a call answers: nothing (V), a boolean (Z) or an int (I).
using JniResult = std::variant<std::monostate, bool, std::int32_t>;

// The Java types the engine can pass and receive.
enum class JniType { Void, Boolean, Int, Long, String };

// A parsed JNI method signature such as "(Ljava/lang/String;J)V".
struct JniSignature {
    std::vector<JniType> params;
    JniType result = JniType::Void;

    // nullopt for a malformed signature or one with types the engine cannot
    // pass (only String, I and J parameters; V, Z and I results).
    static std::optional<JniSignature> parse(std::string_view signature);
};

const char* toString(JniType type);

} // namespace engine
