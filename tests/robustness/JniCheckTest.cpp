// The host bridge in a real JVM started with -Xcheck:jni: every bridge
// operation 10 000 times from the game's thread (texts with non-ASCII and
// malformed UTF-8 among them), and the native entry 10 000 times from a Java
// thread (and from a thousand threads of its own). The JVM must print no JNI warning, and the calling thread must not
// gather local references (the checked JVM warns as soon as a frame holds
// more than it planned for; a control proves that warning reaches the test).
#include "engine/base/Log.h"
#include "engine/jni/JniHelper.h"
#include "engine/jni/JvmBackend.h"
#include "game/bridge/EasyTracker.h"
#include "game/bridge/GameSharing.h"
#include "game/bridge/NativeEntry.h"
#include "game/bridge/WebAddresses.h"
#include "game/state/Conf.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Lets the JVM take this program as the library "dravello_robustness_jni",
// so that it finds the game's native entry by its JNI name.
extern "C" JNIEXPORT jint JNI_OnLoad_dravello_robustness_jni(JavaVM*, void*) { return JNI_VERSION_1_8; }

namespace {

constexpr int kTimes = 10000;

std::mutex g_outputMutex;
std::string g_output; // everything the JVM printed

// The JVM's own printing (warnings of -Xcheck:jni included) comes here.
jint JNICALL captureJvmOutput(FILE*, const char* format, va_list args)
{
    char buf[4096];
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    std::lock_guard lock(g_outputMutex);
    g_output.append(buf, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
    return n;
}

std::string takeOutput()
{
    std::lock_guard lock(g_outputMutex);
    return std::exchange(g_output, {});
}

JavaVM* g_vm = nullptr;
std::shared_ptr<engine::JvmBackend> g_backend;

class CheckedJvm : public ::testing::Environment {
public:
    void SetUp() override
    {
        engine::setLogQuiet(true);
        std::string classPath = std::string("-Djava.class.path=") + DRAVELLO_HOST_JAR + ":" + DRAVELLO_LOOP_CLASSES;
        JavaVMOption options[3];
        options[0].optionString = classPath.data();
        options[1].optionString = const_cast<char*>("-Xcheck:jni");
        options[2].optionString = const_cast<char*>("vfprintf");
        options[2].extraInfo = reinterpret_cast<void*>(&captureJvmOutput);
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 3;
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        JNIEnv* env = nullptr;
        ASSERT_EQ(JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&env), &args), JNI_OK);
        g_backend = std::make_shared<engine::JvmBackend>(g_vm);
        ASSERT_TRUE(g_backend->isUsable());

        jclass activity = env->FindClass("org/dravello/engine/AppActivity");
        ASSERT_NE(activity, nullptr);
        jmethodID load = env->GetStaticMethodID(activity, "loadNativeLibrary", "(Ljava/lang/String;)V");
        jstring name = env->NewStringUTF("dravello_robustness_jni");
        env->CallStaticVoidMethod(activity, load, name);
        ASSERT_FALSE(env->ExceptionCheck()) << "the JVM did not take the program as the native library";
        env->DeleteLocalRef(name);
        env->DeleteLocalRef(activity);
    }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new CheckedJvm);

class JniCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(g_backend, nullptr);
        engine::JniHelper::setBackend(g_backend);
        m_env = g_backend->getEnv();
        ASSERT_NE(m_env, nullptr);
        m_host = static_cast<jclass>(m_env->NewGlobalRef(m_env->FindClass("de/Quorvik/Dravello/AppActivity")));
        clearCalls();
        m_env->SetStaticBooleanField(m_host, m_env->GetStaticFieldID(m_host, "gpgSupported", "Z"), JNI_TRUE);
        takeOutput();
    }
    void TearDown() override
    {
        m_env->DeleteGlobalRef(m_host);
        engine::JniHelper::setBackend(nullptr);
    }

    // The test's own calls check for exceptions as JNI asks, so that every
    // warning left is the bridge's.
    void checked()
    {
        if (m_env->ExceptionCheck()) {
            m_env->ExceptionDescribe();
            m_env->ExceptionClear();
            ADD_FAILURE() << "a Java exception in the test's own call";
        }
    }
    int callCount()
    {
        jint n = m_env->CallStaticIntMethod(m_host, m_env->GetStaticMethodID(m_host, "callCount", "()I"));
        checked();
        return n;
    }
    void clearCalls()
    {
        m_env->CallStaticVoidMethod(m_host, m_env->GetStaticMethodID(m_host, "clearCalls", "()V"));
        checked();
    }
    // The name of recorded call i and its first argument.
    std::string callPart(int i, int k)
    {
        auto s = static_cast<jstring>(m_env->CallStaticObjectMethod(
            m_host, m_env->GetStaticMethodID(m_host, "callPart", "(II)Ljava/lang/String;"), i, k));
        checked();
        if (!s)
            return "<null>";
        // Standard UTF-8 of the UTF-16 (GetStringUTFChars would give modified UTF-8).
        const jsize len = m_env->GetStringLength(s);
        const jchar* chars = m_env->GetStringChars(s, nullptr);
        std::string out;
        for (jsize i = 0; i < len; ++i) {
            char32_t cp = chars[i];
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < len)
                cp = 0x10000 + ((cp - 0xD800) << 10) + (chars[++i] - 0xDC00);
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (cp >> 18));
                out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
        m_env->ReleaseStringChars(s, chars);
        m_env->DeleteLocalRef(s);
        return out;
    }

    JNIEnv* m_env = nullptr;
    jclass m_host = nullptr;
};

TEST_F(JniCheck, ControlALeakOfLocalReferencesIsReported)
{
    ASSERT_EQ(m_env->PushLocalFrame(16), 0);
    for (int i = 0; i < 64; ++i)
        m_env->NewStringUTF("leaked");
    m_env->PopLocalFrame(nullptr);
    EXPECT_NE(takeOutput().find("exceeds capacity"), std::string::npos)
        << "the checked JVM's warnings do not reach the test";
}

struct Operation {
    const char* name;
    std::function<void(int i)> call;
    int hostCallsEach; // recorded calls on the Java side per operation
};

void PrintTo(const Operation& o, std::ostream* os) { *os << o.name; }

// Non-ASCII in every form the game may hand over: accents, symbols, CJK,
// characters beyond the 16-bit range, and bytes that are not UTF-8 at all.
const char* const kTexts[] = {"Caf\xc3\xa9 Gr\xc3\xbc\xc3\x9f"
                              "e",
                              "\xe2\x9c\x93 \xe2\x82\xac 5",
                              "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
                              "\xf0\x9f\x9a\x97\xf0\x9f\x8d\x95",
                              "broken \xff\xfe here",
                              "cut \xe2\x9c",
                              ""};

const char* text(int i) { return kTexts[static_cast<size_t>(i) % std::size(kTexts)]; }

class EveryOperation : public JniCheck, public ::testing::WithParamInterface<Operation> {};

TEST_P(EveryOperation, RunsTenThousandTimesWithoutAJniWarning)
{
    const Operation& op = GetParam();
    for (int i = 0; i < kTimes; ++i) {
        op.call(i);
        // The host keeps a record of every call; keep it small.
        if (i % 1000 == 999) {
            EXPECT_EQ(callCount(), 1000 * op.hostCallsEach) << "every call reached Java";
            clearCalls();
        }
    }
    const std::string output = takeOutput();
    EXPECT_EQ(output.find("WARNING"), std::string::npos) << output.substr(0, 4000);
    EXPECT_EQ(output.find("exceeds capacity"), std::string::npos) << output.substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(
    Bridge, EveryOperation,
    ::testing::Values(
        Operation{"sendEvent", [](int i) { EasyTracker::sendEvent(text(i), "button_press", text(i + 1), i); }, 1},
        Operation{"sendView", [](int i) { EasyTracker::sendView(text(i)); }, 1},
        Operation{"getGPG", [](int) { GameSharing::getGPG(); }, 1},
        Operation{"UserLogIn", [](int) { GameSharing::UserLogIn(); }, 1},
        Operation{"SubmitScore", [](int i) { GameSharing::SubmitScore(i, 0); }, 3},
        Operation{"ShowLeaderboards", [](int) { GameSharing::ShowLeaderboards(0); }, 3},
        Operation{"UnlockAchivementList", [](int) { GameSharing::UnlockAchivementList("0;7;14;"); }, 2},
        Operation{"UnlockAchivement", [](int i) { GameSharing::UnlockAchivement(i % 21); }, 3},
        Operation{"ShowAchievementsUI", [](int) { GameSharing::ShowAchievementsUI(); }, 2},
        Operation{"RequestCurrentScore", [](int) { GameSharing::RequestCurrentScoreFromLeaderboard(0, [] {}); }, 1},
        Operation{"ExitGame", [](int) { GameSharing::ExitGame(); }, 1},
        Operation{"openURL", [](int i) { Conf::getInstance()->openURL(i % 2 ? web::kRateStorePage : text(i)); }, 1},
        Operation{"checkLeaderboard", [](int i) { Conf::getInstance()->checkLeaderboard(i); }, 3}),
    [](const ::testing::TestParamInfo<Operation>& info) { return std::string(info.param.name); });

TEST_F(JniCheck, TextsArriveInJavaAsTheCharactersSent)
{
    for (int i = 0; i < 4; ++i)
        EasyTracker::sendView(text(i));
    ASSERT_EQ(callCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(callPart(i, 1), std::string("S:") + text(i)) << i;
    EasyTracker::sendView(text(4));
    EXPECT_EQ(callPart(4, 1), "S:broken \xef\xbf\xbd\xef\xbf\xbd here") << "malformed bytes become U+FFFD";
}

struct Loop {
    const char* name;
    const char* method;
    int times;
};

void PrintTo(const Loop& l, std::ostream* os) { *os << l.name; }

class NativeEntry : public JniCheck, public ::testing::WithParamInterface<Loop> {};

TEST(NativeEntryExport, IsFoundUnderItsJniName)
{
    // (This reference also links the entry into the program.)
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "Java_org_dravello_engine_AppActivity_callCppCallback"),
              reinterpret_cast<void*>(&Java_org_dravello_engine_AppActivity_callCppCallback));
}

TEST_P(NativeEntry, RunsFromJavaThreadsWithoutAJniWarning)
{
    GameSharing::localPlayerScore = -1;
    m_env->SetStaticIntField(m_host, m_env->GetStaticFieldID(m_host, "score", "I"), 4321);
    jclass loop = m_env->FindClass("org/dravello/robustness/NativeLoop");
    ASSERT_NE(loop, nullptr);
    int calledBack = 0;
    GameSharing::RequestCurrentScoreFromLeaderboard(0, [&calledBack] { ++calledBack; });
    clearCalls();

    const int times = GetParam().times;
    m_env->CallStaticVoidMethod(loop, m_env->GetStaticMethodID(loop, GetParam().method, "(I)V"), times);
    checked();
    m_env->DeleteLocalRef(loop);

    EXPECT_EQ(callCount(), times) << "each entry asked Java for the score";
    EXPECT_EQ(GameSharing::localPlayerScore, 4321);
    EXPECT_EQ(calledBack, times);
    const std::string output = takeOutput();
    EXPECT_EQ(output.find("WARNING"), std::string::npos) << output.substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(Threads, NativeEntry,
                         ::testing::Values(Loop{"TenThousandTimesFromOneJavaThread", "fromOneThread", kTimes},
                                           // a thread costs about a millisecond to start
                                           Loop{"AThousandJavaThreads", "fromNewThreads", 1000}),
                         [](const ::testing::TestParamInfo<Loop>& info) { return std::string(info.param.name); });

} // namespace
