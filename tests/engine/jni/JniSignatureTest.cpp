/*
 * Checks two text conversions from tables, without starting a Java VM: a JNI signature into its
 * parameter and result types, and a class path into a dotted binary name. Each table row runs as a
 * test of its own. Refused input shows as an empty optional from the parser and as an empty string
 * from the name conversion.
 */
#include "engine/jni/JniHelper.h"

#include <gtest/gtest.h>

using engine::JniHelper;
using engine::JniSignature;
using engine::JniType;

// For rows with valid false, params and result are mere fillers; the test compares them only after
// a successful parse.
struct SignatureCase {
    const char* signature;
    bool valid;
    std::vector<JniType> params;
    JniType result;
};

class SignatureParse : public testing::TestWithParam<SignatureCase> {};

TEST_P(SignatureParse, ParsesOnlyWhatCanBePassed)
{
    const auto& c = GetParam();
    auto sig = JniSignature::parse(c.signature);
    ASSERT_EQ(sig.has_value(), c.valid) << c.signature;
    if (sig) {
        EXPECT_EQ(sig->params, c.params) << c.signature;
        EXPECT_EQ(sig->result, c.result) << c.signature;
    }
}

// Being proper JNI is not enough. Float, array and Object parameters are refused, and long and
// String pass as parameters but not as results. The other refusals are malformed: no parentheses,
// a missing bracket, result or semicolon, text after the result, or void as a parameter.
INSTANTIATE_TEST_SUITE_P(
    Signatures, SignatureParse,
    testing::Values(SignatureCase{"()V", true, {}, JniType::Void}, SignatureCase{"()Z", true, {}, JniType::Boolean},
                    SignatureCase{"()I", true, {}, JniType::Int},
                    SignatureCase{"(I)V", true, {JniType::Int}, JniType::Void},
                    SignatureCase{"(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;J)V",
                                  true,
                                  {JniType::String, JniType::String, JniType::String, JniType::Long},
                                  JniType::Void},
                    SignatureCase{"(JI)I", true, {JniType::Long, JniType::Int}, JniType::Int},
                    SignatureCase{"", false, {}, JniType::Void}, SignatureCase{"V", false, {}, JniType::Void},
                    SignatureCase{"(I", false, {}, JniType::Void}, SignatureCase{"(I)", false, {}, JniType::Void},
                    SignatureCase{"()VV", false, {}, JniType::Void}, SignatureCase{"(V)V", false, {}, JniType::Void},
                    SignatureCase{"(F)V", false, {}, JniType::Void}, SignatureCase{"([I)V", false, {}, JniType::Void},
                    SignatureCase{"(Ljava/lang/Object;)V", false, {}, JniType::Void},
                    SignatureCase{"(Ljava/lang/String)V", false, {}, JniType::Void},
                    SignatureCase{"()J", false, {}, JniType::Void},
                    SignatureCase{"()Ljava/lang/String;", false, {}, JniType::Void}));

// An empty binary means that path must be refused.
struct ClassPathCase {
    const char* path;
    const char* binary;
};

class ClassPath : public testing::TestWithParam<ClassPathCase> {};

TEST_P(ClassPath, BecomesTheBinaryName)
{
    EXPECT_EQ(JniHelper::toBinaryClassName(GetParam().path), GetParam().binary) << GetParam().path;
}

// Slashes and dots may be mixed as separators, and $ stays for inner classes. Refused are empty
// parts (a doubled, leading or trailing slash), a part starting with a digit, and blanks or
// semicolons.
INSTANTIATE_TEST_SUITE_P(
    Paths, ClassPath,
    testing::Values(ClassPathCase{"de/Quorvik/Dravello.AppActivity", "de.Quorvik.Dravello.AppActivity"},
                    ClassPathCase{"de/Quorvik/Dravello/AppActivity", "de.Quorvik.Dravello.AppActivity"},
                    ClassPathCase{"de.Quorvik.Dravello.AppActivity", "de.Quorvik.Dravello.AppActivity"},
                    ClassPathCase{"AppActivity", "AppActivity"}, ClassPathCase{"a/b$Inner", "a.b$Inner"},
                    ClassPathCase{"", ""}, ClassPathCase{"de//Dravello.AppActivity", ""},
                    ClassPathCase{"de/Quorvik/", ""}, ClassPathCase{"/de/Quorvik", ""}, ClassPathCase{"de/1abc.X", ""},
                    ClassPathCase{"de/Quor vik.X", ""}, ClassPathCase{"de/Quorvik;X", ""}));
