// The bridge inside a real JVM, against the host activity classes with the
// exact names and signatures of the method table.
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

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Lets the JVM take this test program as the library "dravello_bridge_tests"
// (a library linked into the program), so that it finds the game's native
// entry by its JNI name, as it finds it in the game's library on the phone.
extern "C" JNIEXPORT jint JNI_OnLoad_dravello_bridge_tests(JavaVM*, void*) { return JNI_VERSION_1_8; }

namespace {

// JvmEnvironment sets this once, and the virtual machine then serves every test of the program;
// nothing here destroys it.
JavaVM* g_vm = nullptr;
// Shared by the fixture, which installs it in JniHelper for each test, and by JavaHost, which
// takes its JNIEnv from it.
std::shared_ptr<engine::JvmBackend> g_backend;

// A global environment, not a fixture, because a process gets its JVM once: JNI_CreateJavaVM does
// not support starting a second one. GoogleTest runs SetUp before the first test. It starts the
// JVM, wraps it in the backend and then has Java load this program as its native library, in that
// order, since each step needs the one before.
class JvmEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        engine::setLogQuiet(true);
        // The option below only points into this string, so the string has to live until
        // JNI_CreateJavaVM has returned.
        std::string classPath = std::string("-Djava.class.path=") + DRAVELLO_HOST_JAR;
        JavaVMOption options[1];
        options[0].optionString = classPath.data();
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 1;
        args.options = options;
        // An option the JVM does not know makes the start fail here instead of being skipped
        // silently.
        args.ignoreUnrecognized = JNI_FALSE;
        JNIEnv* env = nullptr;
        // The calling thread becomes attached to the JVM by this call, and env is valid on this
        // thread only.
        ASSERT_EQ(JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&env), &args), JNI_OK);
        g_backend = std::make_shared<engine::JvmBackend>(g_vm);
        ASSERT_TRUE(g_backend->isUsable());

        jclass engineActivity = env->FindClass("org/dravello/engine/AppActivity");
        ASSERT_NE(engineActivity, nullptr);
        jmethodID load = env->GetStaticMethodID(engineActivity, "loadNativeLibrary", "(Ljava/lang/String;)V");
        // The name has to equal what follows "JNI_OnLoad_" in the function above: that symbol is
        // how the JVM recognises a library linked into the program, so it does not search for a
        // library file.
        jstring name = env->NewStringUTF("dravello_bridge_tests");
        env->CallStaticVoidMethod(engineActivity, load, name);
        // With an exception pending, hardly any JNI call is allowed. It is printed first, so that
        // the cause shows in the test output, and then cleared.
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            env->ExceptionClear();
            FAIL() << "the JVM did not take the program as the native library";
        }
        env->DeleteLocalRef(name);
        env->DeleteLocalRef(engineActivity);
    }
};

// Initialised before main runs, so the environment is registered by the time the tests start.
// GoogleTest owns the object and deletes it; the variable only gives the call a place at namespace
// scope.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new JvmEnvironment);

// Reads and steers the recording host class through plain JNI.
class JavaHost {
public:
    JavaHost()
    {
        // A JNIEnv belongs to one thread, so a JavaHost has to be used on the thread that built
        // it.
        m_env = g_backend->getEnv();
        // FindClass returns a local reference; the global one keeps the class handle valid for as
        // long as this object lives, and the destructor gives it back.
        m_cls = static_cast<jclass>(m_env->NewGlobalRef(m_env->FindClass("de/Quorvik/Dravello/AppActivity")));
    }
    ~JavaHost() { m_env->DeleteGlobalRef(m_cls); }

    // Every recorded call as its name followed by its tagged arguments.
    std::vector<std::vector<std::string>> calls()
    {
        // The record stays on the Java side and is copied out string by string. SubmitScore(25000,
        // 0), for example, comes back as three calls: {isGPGSupported}, {openLeaderboard, I:0},
        // {submitScoreToLeaderboard, I:25000}.
        std::vector<std::vector<std::string>> out;
        const jint n = m_env->CallStaticIntMethod(m_cls, method("callCount", "()I"));
        for (jint i = 0; i < n; ++i) {
            const jint len = m_env->CallStaticIntMethod(m_cls, method("callLength", "(I)I"), i);
            std::vector<std::string> call;
            for (jint k = 0; k < len; ++k)
                call.push_back(javaString(static_cast<jstring>(
                    m_env->CallStaticObjectMethod(m_cls, method("callPart", "(II)Ljava/lang/String;"), i, k))));
            out.push_back(call);
        }
        return out;
    }
    // Lets a test compare only the calls made after a certain point, as the score callback test
    // does once its request is out.
    void clear() { m_env->CallStaticVoidMethod(m_cls, method("clearCalls", "()V")); }
    // Decides what the host answers to isGPGSupported, and so whether the gated calls of
    // GameSharing go any further.
    void setGpgSupported(bool on) { m_env->SetStaticBooleanField(m_cls, field("gpgSupported", "Z"), on); }
    // The value the native entry receives when it asks the host through collectScore.
    void setScore(int score) { m_env->SetStaticIntField(m_cls, field("score", "I"), score); }
    std::string collectThread()
    {
        return javaString(
            static_cast<jstring>(m_env->GetStaticObjectField(m_cls, field("collectThread", "Ljava/lang/String;"))));
    }
    // Has Java enter the native code from a thread of its own. The tests read the results right
    // after this call, so they count on the Java method returning only when that thread is done.
    void callbackFromNewJavaThread()
    {
        jclass engineActivity = m_env->FindClass("org/dravello/engine/AppActivity");
        m_env->CallStaticVoidMethod(engineActivity,
                                    m_env->GetStaticMethodID(engineActivity, "callCppCallbackFromNewThread", "()V"));
        ASSERT_FALSE(m_env->ExceptionCheck());
        m_env->DeleteLocalRef(engineActivity);
    }

    // UTF-16 of a Java string, as UTF-8.
    std::string javaString(jstring s)
    {
        // JNI string functions must not be given null. The marker also keeps a null argument
        // distinct from an empty string in a failed comparison.
        if (!s)
            return "<null>";
        // The length counts UTF-16 units, so a character above U+FFFF counts as two.
        // GetStringUTFChars would be shorter to use, but it yields modified UTF-8, which writes
        // such a character as two three-byte groups and would not match the plain UTF-8 in the
        // table.
        const jsize len = m_env->GetStringLength(s);
        const jchar* chars = m_env->GetStringChars(s, nullptr);
        std::u16string u(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(len));
        m_env->ReleaseStringChars(s, chars);
        // The reference is used up here, so the caller must not touch the string again. Without
        // this, the loop in calls() would pile up one local reference per recorded part.
        m_env->DeleteLocalRef(s);
        std::string out;
        for (size_t i = 0; i < u.size(); ++i) {
            char32_t cp = u[i];
            // A surrogate pair is joined into one code point, and ++i consumes its second half.
            // D83D DE97 gives 0x10000 + (0x3D << 10) + 0x297 = 0x1F697. A high surrogate at the
            // very end has no partner and is left as it is.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < u.size())
                cp = 0x10000 + ((cp - 0xD800) << 10) + (u[++i] - 0xDC00);
            if (cp < 0x80)
                out += static_cast<char>(cp);
            else if (cp < 0x800) {
                // Two bytes carry 5 + 6 bits: U+00E9 becomes C3 A9.
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                // Three bytes carry 4 + 6 + 6 bits: U+2713 becomes E2 9C 93.
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                // Four bytes carry 3 + 6 + 6 + 6 bits: U+1F697 becomes F0 9F 9A 97.
                out += static_cast<char>(0xF0 | (cp >> 18));
                out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
        return out;
    }

private:
    // The signature has to match the Java declaration exactly, return type included; otherwise the
    // lookup returns null and leaves a NoSuchMethodError pending.
    jmethodID method(const char* name, const char* sig) { return m_env->GetStaticMethodID(m_cls, name, sig); }
    jfieldID field(const char* name, const char* sig) { return m_env->GetStaticFieldID(m_cls, name, sig); }

    JNIEnv* m_env;
    jclass m_cls;
};

using Calls = std::vector<std::vector<std::string>>;

// Each test starts with the real JVM behind JniHelper, an empty record, the service available and
// GameSharing's static state put back, since statics would carry over from the test before.
class BridgeJvmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(g_backend, nullptr);
        engine::JniHelper::setBackend(g_backend);
        host.clear();
        host.setGpgSupported(true);
        host.setScore(0);
        // No test here expects -1 as a result, so a score that was never stored cannot pass for a
        // stored one.
        GameSharing::localPlayerScore = -1;
        GameSharing::requestIsBeingProcessed = false;
        GameSharing::requestCallback = nullptr;
    }
    // Takes the JVM away again, so that a later test without a backend of its own does not reach
    // Java.
    void TearDown() override { engine::JniHelper::setBackend(nullptr); }

    // Built together with the fixture, before SetUp runs, so the JVM has to be up by then.
    JavaHost host;
};

struct Row {
    const char* what;
    std::function<void()> call;
    Calls expected;
};

// GoogleTest finds this by the argument's type and prints the row's name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const Row& r, std::ostream* os) { *os << r.what; }

class EveryRow : public BridgeJvmTest, public ::testing::WithParamInterface<Row> {};

// The whole record is compared, so an extra, missing or swapped Java call fails the row as well as
// a wrong argument does.
TEST_P(EveryRow, ReachesTheJavaMethodWithItsArgumentsInOrder)
{
    GetParam().call();
    EXPECT_EQ(host.calls(), GetParam().expected);
}

// The rows show which calls ask for the service first: scores, leaderboards and achievements start
// with isGPGSupported, while events, views, sign-in, the score request, URLs and exit go straight
// to their method. RequestCurrentScore passes 5, yet the Java method gets no argument. The
// non-ASCII row sends characters of two, three and four UTF-8 bytes, so it covers each of the
// longer branches of javaString.
INSTANTIATE_TEST_SUITE_P(
    Table, EveryRow,
    ::testing::Values(
        Row{"sendEvent",
            [] { EasyTracker::sendEvent("Shop", "button_press", "buy_car_2", 8000); },
            {{"sendEvent", "S:Shop", "S:button_press", "S:buy_car_2", "J:8000"}}},
        Row{"sendEventMinusOne",
            [] { EasyTracker::sendEvent("GameScene", "button_press", "pause", -1); },
            {{"sendEvent", "S:GameScene", "S:button_press", "S:pause", "J:-1"}}},
        Row{"sendEventNonAscii",
            [] { EasyTracker::sendEvent("Caf\xc3\xa9", "\xe2\x9c\x93", "\xf0\x9f\x9a\x97", 0); },
            {{"sendEvent", "S:Caf\xc3\xa9", "S:\xe2\x9c\x93", "S:\xf0\x9f\x9a\x97", "J:0"}}},
        Row{"sendView", [] { EasyTracker::sendView("ItemSelector1"); }, {{"sendView", "S:ItemSelector1"}}},
        Row{"getGPG", [] { EXPECT_TRUE(GameSharing::getGPG()); }, {{"isGPGSupported"}}},
        Row{"UserLogIn", [] { GameSharing::UserLogIn(); }, {{"connectToPlay"}}},
        Row{"SubmitScore",
            [] { GameSharing::SubmitScore(25000, 0); },
            {{"isGPGSupported"}, {"openLeaderboard", "I:0"}, {"submitScoreToLeaderboard", "I:25000"}}},
        Row{"ShowLeaderboards",
            [] { GameSharing::ShowLeaderboards(0); },
            {{"isGPGSupported"}, {"openLeaderboard", "I:0"}, {"openLeaderboardUI"}}},
        Row{"UnlockAchivementList",
            [] { GameSharing::UnlockAchivementList("0;7;14;"); },
            {{"isGPGSupported"}, {"checkAchievements", "S:0;7;14;"}}},
        Row{"UnlockAchivement",
            [] { GameSharing::UnlockAchivement(3); },
            {{"isGPGSupported"}, {"openAchievement", "I:3"}, {"updateAchievement", "I:100"}}},
        Row{"ShowAchievementsUI",
            [] { GameSharing::ShowAchievementsUI(); },
            {{"isGPGSupported"}, {"showAchievements"}}},
        Row{"RequestCurrentScore",
            [] { GameSharing::RequestCurrentScoreFromLeaderboard(5, [] {}); },
            {{"requestScoreFromLeaderboard"}}},
        Row{"openURL",
            [] { Conf::getInstance()->openURL(web::kRateStorePage); },
            {{"openURL", std::string("S:") + web::kRateStorePage}}},
        Row{"ExitGame", [] { GameSharing::ExitGame(); }, {{"exitGame"}}},
        Row{"checkLeaderboard",
            [] { Conf::getInstance()->checkLeaderboard(777); },
            {{"isGPGSupported"}, {"openLeaderboard", "I:0"}, {"submitScoreToLeaderboard", "I:777"}}}));

// Needs no expected list, because the outcome is the same for each row: the query and nothing
// after it.
struct GatedRow {
    const char* what;
    std::function<void()> call;
};

void PrintTo(const GatedRow& r, std::ostream* os) { *os << r.what; }

class GateClosed : public BridgeJvmTest, public ::testing::WithParamInterface<GatedRow> {};

// The gate is closed after SetUp has opened it. The record must hold the one query, which shows
// that the host was asked and that its refusal stopped the steps that follow in the table above.
TEST_P(GateClosed, MakesExactlyTheAvailabilityQuery)
{
    host.setGpgSupported(false);
    GetParam().call();
    EXPECT_EQ(host.calls(), (Calls{{"isGPGSupported"}}));
}

INSTANTIATE_TEST_SUITE_P(Gated, GateClosed,
                         ::testing::Values(GatedRow{"SubmitScore", [] { GameSharing::SubmitScore(100, 0); }},
                                           GatedRow{"ShowLeaderboards", [] { GameSharing::ShowLeaderboards(0); }},
                                           GatedRow{"ShowAchievementsUI", [] { GameSharing::ShowAchievementsUI(); }},
                                           GatedRow{"UnlockAchivementList",
                                                    [] { GameSharing::UnlockAchivementList("1;"); }},
                                           GatedRow{"UnlockAchivement", [] { GameSharing::UnlockAchivement(2); }},
                                           GatedRow{"getGPG", [] { EXPECT_FALSE(GameSharing::getGPG()); }}));

// Signing in has to reach Java even when the service is reported as unavailable, and without
// asking first.
TEST_F(BridgeJvmTest, SignInIsNotGated)
{
    host.setGpgSupported(false);
    GameSharing::UserLogIn();
    EXPECT_EQ(host.calls(), (Calls{{"connectToPlay"}}));
}

TEST_F(BridgeJvmTest, RequestSetsTheFlagAndKeepsAnEarlierCallbackWhenGivenNone)
{
    int first = 0;
    GameSharing::RequestCurrentScoreFromLeaderboard(0, [&first] { ++first; });
    EXPECT_TRUE(GameSharing::requestIsBeingProcessed);
    // A null callback starts another request but must not wipe the stored one. Running the stored
    // callback afterwards and counting one call proves it is still the first.
    GameSharing::RequestCurrentScoreFromLeaderboard(0, nullptr);
    ASSERT_TRUE(GameSharing::requestCallback);
    GameSharing::requestCallback();
    EXPECT_EQ(first, 1);
}

TEST_F(BridgeJvmTest, NativeEntryFromAJavaThreadStoresTheScoreAndClearsTheFlag)
{
    host.setScore(4321);
    // Atomic because the callback writes these on the Java thread while the test owns them on its
    // own.
    std::atomic<int> calledBack{0};
    std::atomic<bool> onOtherThread{false};
    const std::thread::id testThread = std::this_thread::get_id();
    GameSharing::RequestCurrentScoreFromLeaderboard(0, [&] {
        ++calledBack;
        onOtherThread = std::this_thread::get_id() != testThread;
    });
    ASSERT_TRUE(GameSharing::requestIsBeingProcessed);
    // Drops the recorded requestScoreFromLeaderboard, so that the comparison at the end sees only
    // what the native entry itself calls.
    host.clear();

    host.callbackFromNewJavaThread();

    EXPECT_EQ(GameSharing::localPlayerScore, 4321);
    EXPECT_FALSE(GameSharing::requestIsBeingProcessed);
    EXPECT_EQ(calledBack, 1);
    EXPECT_TRUE(onOtherThread);
    // The name shows that collectScore ran on the thread that entered the native code, not on the
    // test's thread.
    EXPECT_EQ(host.collectThread(), "host-score-callback");
    EXPECT_EQ(host.calls(), (Calls{{"collectScore"}}));
    // The callback stays stored for the next answer.
    EXPECT_TRUE(GameSharing::requestCallback);
}

TEST_F(BridgeJvmTest, NativeEntryWithoutARequestStillStoresTheScore)
{
    // A negative score has to be stored unchanged, and -7 differs from the -1 that SetUp leaves.
    host.setScore(-7);
    host.callbackFromNewJavaThread();
    EXPECT_EQ(GameSharing::localPlayerScore, -7);
    EXPECT_FALSE(GameSharing::requestIsBeingProcessed);
    EXPECT_EQ(host.calls(), (Calls{{"collectScore"}}));
}

TEST_F(BridgeJvmTest, NativeEntryIsExportedUnderItsJniName)
{
    // RTLD_DEFAULT searches the symbols the running program exports. The JVM also binds the native
    // method by this name, so a changed name or a hidden symbol would break the call from Java.
    void* found = dlsym(RTLD_DEFAULT, "Java_org_dravello_engine_AppActivity_callCppCallback");
    EXPECT_EQ(found, reinterpret_cast<void*>(&Java_org_dravello_engine_AppActivity_callCppCallback));
}

} // namespace
