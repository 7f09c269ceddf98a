// Runs the real JNI backend inside an in-process OpenJDK VM, against the Java
// classes compiled next to this test. -Xcheck:jni is on and its output is
// captured, so a pending exception or leaked local references show up.
#include "LogCapture.h"

#include "engine/jni/JniHelper.h"
#include "engine/jni/JvmBackend.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <thread>

using namespace engine;

namespace {

// Mixes slashes and a dot, a spelling JniHelper accepts. JNI's FindClass wants slashes throughout,
// so the fixture spells the name anew there.
constexpr const char* kClass = "org/dravello/jnitest.StaticMethods";
constexpr const char* kSendEvent = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;J)V";

// The VM may print from threads of its own, so each access to the text takes this lock.
std::mutex g_vmOutputMutex;
std::string g_vmOutput;

// Has the shape of vfprintf, because the VM calls it in place of that function.
jint JNICALL captureVmOutput(FILE*, const char* fmt, va_list args)
{
    char buf[2048];
    int n = std::vsnprintf(buf, sizeof buf, fmt, args);
    std::lock_guard lock(g_vmOutputMutex);
    // vsnprintf returns the full length even when it cuts the text. A message of 3000 characters
    // returns 3000 while buf holds 2047 and a zero, so the smaller number is appended. A negative
    // result appends nothing.
    g_vmOutput.append(buf, n < 0 ? 0 : std::min<size_t>(size_t(n), sizeof buf - 1));
    return n;
}

// Hands out a copy made under the lock. The text gathers over the whole process and is not emptied
// between tests.
std::string vmOutput()
{
    std::lock_guard lock(g_vmOutputMutex);
    return g_vmOutput;
}

// One VM serves all tests, since HotSpot cannot start a second one in the same process. The static
// also remembers a failed start: later calls get the same null without another try.
JavaVM* testVm()
{
    static JavaVM* vm = [] {
        // The options point into this string, so it has to live until JNI_CreateJavaVM returns.
        std::string classPath = std::string("-Djava.class.path=") + DRAVELLO_TEST_CLASSES;
        JavaVMOption options[] = {
            {const_cast<char*>(classPath.c_str()), nullptr},
            {const_cast<char*>("-Xcheck:jni"), nullptr},
            {const_cast<char*>("-Xmx64m"), nullptr},
            {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
            {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&captureVmOutput)},
        };
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_10;
        args.nOptions = sizeof options / sizeof options[0];
        args.options = options;
        // An option the VM does not know makes the start fail, rather than letting the tests run
        // without it.
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* created = nullptr;
        JNIEnv* env = nullptr;
        // The creating thread stays attached to the VM, so the tests can use JNI directly on it.
        jint rc = JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args);
        return rc == JNI_OK ? created : nullptr;
    }();
    return vm;
}

// What the native method of NativeCaller received.
std::atomic<int> g_nativeValue{0};
std::u16string g_nativeText;

} // namespace

// A library "dravello_jni_test" linked into this program: System.loadLibrary
// finds it by this symbol, then binds native methods by their JNI names.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad_dravello_jni_test(JavaVM*, void*) { return JNI_VERSION_1_8; }

// The name spells package, class and method, and jclass marks a static method. A change on either
// the Java or the C++ side has to be made on both.
extern "C" JNIEXPORT void JNICALL Java_org_dravello_jnitest_NativeCaller_nativeCallback(JNIEnv* env, jclass, jint value,
                                                                                        jstring text)
{
    const jchar* chars = env->GetStringChars(text, nullptr);
    // GetStringChars does not promise a closing zero, so the length is asked for separately. The
    // text is copied before the characters are released.
    g_nativeText.assign(reinterpret_cast<const char16_t*>(chars), size_t(env->GetStringLength(text)));
    env->ReleaseStringChars(text, chars);
    // Stored last: a thread that sees the new value through the atomic also sees the finished
    // text.
    g_nativeValue = value;
}

namespace {

// Gives each test a new backend on the shared VM. Static fields on the Java side keep their values
// from test to test, so a test sets or compares what it relies on.
class Jvm : public testing::Test {
protected:
    void SetUp() override
    {
        JavaVM* vm = testVm();
        ASSERT_NE(vm, nullptr) << "could not start the JVM";
        m_backend = std::make_shared<JvmBackend>(vm);
        ASSERT_TRUE(m_backend->isUsable());
        JniHelper::setBackend(m_backend);
        // A JNIEnv belongs to one thread; this one serves the test's thread only.
        m_env = m_backend->getEnv();
        ASSERT_NE(m_env, nullptr);
    }

    void TearDown() override
    {
        JniHelper::setBackend(nullptr);
        EXPECT_FALSE(m_env->ExceptionCheck()) << "a Java exception was left pending";
        // Searches everything printed since the VM started, so a warning makes this test and those
        // after it fail.
        EXPECT_EQ(vmOutput().find("WARNING"), std::string::npos) << vmOutput();
    }

    // Reads a static field of StaticMethods without leaving local references.
    template <class F>
    auto withClass(F f)
    {
        // The frame frees all local references made inside f at once. f must therefore return a
        // plain value or a copy, not a Java object.
        m_env->PushLocalFrame(8);
        jclass cls = m_env->FindClass("org/dravello/jnitest/StaticMethods");
        auto result = f(cls);
        m_env->PopLocalFrame(nullptr);
        return result;
    }
    std::u16string javaString(const char* field)
    {
        return withClass([&](jclass cls) {
            auto s = static_cast<jstring>(
                m_env->GetStaticObjectField(cls, m_env->GetStaticFieldID(cls, field, "Ljava/lang/String;")));
            // Stays empty for a null field, so callers cannot tell null from "".
            std::u16string out;
            if (s) {
                const jchar* chars = m_env->GetStringChars(s, nullptr);
                out.assign(reinterpret_cast<const char16_t*>(chars), size_t(m_env->GetStringLength(s)));
                m_env->ReleaseStringChars(s, chars);
            }
            return out;
        });
    }
    jlong javaLong(const char* field)
    {
        return withClass(
            [&](jclass cls) { return m_env->GetStaticLongField(cls, m_env->GetStaticFieldID(cls, field, "J")); });
    }
    jint javaInt(const char* field)
    {
        return withClass(
            [&](jclass cls) { return m_env->GetStaticIntField(cls, m_env->GetStaticFieldID(cls, field, "I")); });
    }
    void setJavaInt(const char* field, jint v)
    {
        withClass([&](jclass cls) {
            m_env->SetStaticIntField(cls, m_env->GetStaticFieldID(cls, field, "I"), v);
            // withClass keeps the result in a variable, which cannot be void; the number itself is
            // unused.
            return 0;
        });
    }
    void setJavaBool(const char* field, bool v)
    {
        withClass([&](jclass cls) {
            m_env->SetStaticBooleanField(cls, m_env->GetStaticFieldID(cls, field, "Z"), v ? JNI_TRUE : JNI_FALSE);
            return 0;
        });
    }

    LogCapture m_log;
    std::shared_ptr<JvmBackend> m_backend;
    JNIEnv* m_env = nullptr;
};

TEST_F(Jvm, TextsAndLongArriveAsSent)
{
    auto m = JniHelper::getStaticMethodInfo(kClass, "sendEvent", kSendEvent);
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->callVoid({"Shop", "button_press", "buy_car", std::int64_t{-1}}));
    EXPECT_EQ(javaString("text1"), u"Shop");
    EXPECT_EQ(javaString("text2"), u"button_press");
    EXPECT_EQ(javaString("text3"), u"buy_car");
    EXPECT_EQ(javaLong("lastLong"), -1);

    // Widened without its sign, -1 would arrive as 4294967295.
    ASSERT_TRUE(m->callVoid({"", "", "", std::int32_t{-1}}));
    EXPECT_EQ(javaLong("lastLong"), -1) << "an int for J is widened with its sign";
    EXPECT_EQ(javaString("text1"), u"");
    ASSERT_TRUE(m->callVoid({"a", "b", "c", std::int64_t{INT64_MIN}}));
    EXPECT_EQ(javaLong("lastLong"), INT64_MIN);
}

TEST_F(Jvm, IntArgumentsKeepTheirSign)
{
    auto m = JniHelper::getStaticMethodInfo(kClass, "openLeaderboard", "(I)V");
    ASSERT_TRUE(m);
    // Zero, -1 and both ends of the range.
    for (std::int32_t v : {0, -1, INT32_MIN, INT32_MAX}) {
        ASSERT_TRUE(m->callVoid({v}));
        EXPECT_EQ(javaInt("lastInt"), v);
    }
}

TEST_F(Jvm, NonAsciiTextSurvives)
{
    auto m = JniHelper::getStaticMethodInfo(kClass, "sendView", "(Ljava/lang/String;)V");
    ASSERT_TRUE(m);
    // Latin, CJK and a character outside the BMP (a surrogate pair in Java).
    ASSERT_TRUE(m->callVoid({"Zürich – 東京 🚗"}));
    // JNI's NewStringUTF expects modified UTF-8, where the car takes six bytes instead of the four
    // given here, so this text needs a real conversion to UTF-16.
    EXPECT_EQ(javaString("text1"), u"Zürich – 東京 🚗");
    // Bytes that are not UTF-8 arrive as replacement characters, not as a crash.
    ASSERT_TRUE(m->callVoid({std::string("a\xff"
                                         "b\xc3",
                                         4)}));
    // The input is four bytes: a, FF, b, C3. FF never occurs in UTF-8, and C3 opens a two-byte
    // character that is cut off, so each becomes one U+FFFD while the letters stay. The literal is
    // split because \xffb would read as a single escape.
    EXPECT_EQ(javaString("text1"), u"a\uFFFDb\uFFFD");
}

TEST_F(Jvm, BooleanAndIntResults)
{
    auto gpg = JniHelper::getStaticMethodInfo(kClass, "isGPGSupported", "()Z");
    auto score = JniHelper::getStaticMethodInfo(kClass, "collectScore", "()I");
    ASSERT_TRUE(gpg && score);
    setJavaBool("available", true);
    EXPECT_EQ(gpg->callBoolean(), true);
    setJavaBool("available", false);
    EXPECT_EQ(gpg->callBoolean(), false);
    setJavaInt("score", -12345);
    // callInt returns an optional, so comparing it with a number also checks that the call
    // succeeded.
    EXPECT_EQ(score->callInt(), -12345);
}

TEST_F(Jvm, ClassPathFormsResolveLikeTheAndroidLoader)
{
    for (const char* path : {"org/dravello/jnitest.StaticMethods", "org/dravello/jnitest/StaticMethods",
                             "org.dravello.jnitest.StaticMethods"})
        EXPECT_TRUE(JniHelper::getStaticMethodInfo(path, "collectScore", "()I")) << path;
}

struct MissCase {
    const char* classPath;
    const char* name;
    const char* signature;
};

// Jvm already derives from testing::Test. WithParamInterface adds the parameter without bringing
// in a second Test base, as TestWithParam would.
class JvmLookupMiss : public Jvm, public testing::WithParamInterface<MissCase> {};

TEST_P(JvmLookupMiss, FailsAndLeavesNoException)
{
    const auto& c = GetParam();
    EXPECT_FALSE(JniHelper::getStaticMethodInfo(c.classPath, c.name, c.signature))
        << c.classPath << " " << c.name << c.signature;
    // A failed JNI lookup throws inside the VM. Left pending, that exception would make the next
    // JNI calls invalid.
    EXPECT_FALSE(m_env->ExceptionCheck());
    // Exactly one line, so a miss is neither silent nor reported twice.
    EXPECT_EQ(m_log.lines().size(), 1u);
    // The VM is still fine to use.
    EXPECT_TRUE(JniHelper::getStaticMethodInfo(kClass, "collectScore", "()I"));
}

// The signatures are well formed, so each miss has to come from the lookup: wrong parameter,
// result or letter case, a method that is not static, an unknown class, a wrong package.
INSTANTIATE_TEST_SUITE_P(
    Lookups, JvmLookupMiss,
    testing::Values(MissCase{kClass, "sendView", "(I)V"},
                    MissCase{kClass, "sendEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V"},
                    MissCase{kClass, "collectScore", "()Z"}, MissCase{kClass, "sendview", "(Ljava/lang/String;)V"},
                    MissCase{kClass, "instanceMethod", "()V"},
                    MissCase{"org/dravello/jnitest.NoSuchClass", "collectScore", "()I"},
                    MissCase{"org/dravello.StaticMethods", "collectScore", "()I"}));

TEST_F(Jvm, JavaExceptionIsClearedAndLogged)
{
    auto fail = JniHelper::getStaticMethodInfo(kClass, "fail", "(Ljava/lang/String;)V");
    auto failInt = JniHelper::getStaticMethodInfo(kClass, "failInt", "()I");
    ASSERT_TRUE(fail && failInt);
    EXPECT_FALSE(fail->callVoid({"host broke"}));
    EXPECT_FALSE(m_env->ExceptionCheck());
    // The text sent to Java comes back inside the logged exception, once.
    EXPECT_EQ(m_log.count("java.lang.IllegalStateException: host broke"), 1);
    // An empty optional keeps a failed call apart from a score of 0.
    EXPECT_FALSE(failInt->callInt().has_value());
    EXPECT_EQ(m_log.count("java.lang.ArithmeticException: no score"), 1);
    // After two exceptions, lookups and calls still have to work.
    auto score = JniHelper::getStaticMethodInfo(kClass, "collectScore", "()I");
    ASSERT_TRUE(score);
    EXPECT_TRUE(score->callInt().has_value());
}

TEST_F(Jvm, ManyCallsLeaveNoLocalReferencesBehind)
{
    // -Xcheck:jni warns once a thread holds more than 16 local references;
    // TearDown fails on any warning.
    for (int i = 0; i < 200; ++i) {
        // The lookup is repeated inside the loop so that its references are tested along with
        // those of the arguments. Even one left behind per pass would add up to 200.
        auto m = JniHelper::getStaticMethodInfo(kClass, "sendEvent", kSendEvent);
        ASSERT_TRUE(m);
        ASSERT_TRUE(m->callVoid({"c", "a", "l", std::int64_t{i}}));
    }
    EXPECT_EQ(javaLong("lastLong"), 199);
}

TEST_F(Jvm, JavaCallsOurNativeMethodByItsJniName)
{
    auto m =
        JniHelper::getStaticMethodInfo("org/dravello/jnitest.NativeCaller", "callNative", "(ILjava/lang/String;)V");
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->callVoid({std::int32_t{-7}, "hé"}));
    EXPECT_EQ(g_nativeValue.load(), -7);
    // The native method only copies what it gets, so the added "!" shows that the text passed
    // through Java code on its way.
    EXPECT_EQ(g_nativeText, u"hé!");
}

TEST_F(Jvm, OtherThreadsAreAttachedForTheCall)
{
    // Compared as a difference, because the Java counter still holds the calls of earlier tests.
    int before = javaInt("calls");
    bool ok = false;
    // The VM does not know this new thread; the lookup and the call have to attach it themselves.
    std::thread t([&] {
        auto m = JniHelper::getStaticMethodInfo(kClass, "openLeaderboard", "(I)V");
        ok = m && m->callVoid({std::int32_t{99}});
    });
    // After the join, ok and the Java fields can be read without a race.
    t.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(javaInt("lastInt"), 99);
    EXPECT_EQ(javaInt("calls"), before + 1);
}

TEST_F(Jvm, ClassesAreFoundThroughTheApplicationLoader)
{
    constexpr const char* kAppClass = "org/dravello/apponly.AppActivity";
    EXPECT_FALSE(JniHelper::getStaticMethodInfo(kAppClass, "answer", "()I")) << "the system loader cannot see it";

    m_env->PushLocalFrame(8);
    jclass cls = m_env->FindClass("org/dravello/jnitest/StaticMethods");
    jmethodID make = m_env->GetStaticMethodID(cls, "appLoader", "(Ljava/lang/String;)Ljava/lang/ClassLoader;");
    // The class lives in a folder of its own that is not on java.class.path; a Java helper builds
    // a loader for it.
    jobject loader = m_env->CallStaticObjectMethod(cls, make, m_env->NewStringUTF(DRAVELLO_TEST_APP_CLASSES));
    ASSERT_FALSE(m_env->ExceptionCheck());
    // Has to happen while the frame is open, as loader is a local reference that ends with it.
    auto appBackend = std::make_shared<JvmBackend>(testVm(), loader);
    m_env->PopLocalFrame(nullptr); // the backend keeps its own reference

    // Replaces the fixture's backend; TearDown clears whichever one is set.
    JniHelper::setBackend(appBackend);
    auto m = JniHelper::getStaticMethodInfo(kAppClass, "answer", "()I");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->callInt(), 42);
}

TEST_F(Jvm, BackendTakesTheLoaderOfAKnownClass)
{
    // What JNI_OnLoad does on Android: the game's own class names the loader.
    auto backend = JvmBackend::withLoaderOf(testVm(), kClass);
    ASSERT_TRUE(backend->isUsable());
    JniHelper::setBackend(backend);
    auto m = JniHelper::getStaticMethodInfo(kClass, "collectScore", "()I");
    ASSERT_TRUE(m);
    // Only the presence of a result is checked, since the score is whatever an earlier test
    // stored.
    EXPECT_TRUE(m->callInt().has_value());
    // No such message means the loader really came from the class and not from the fallback tried
    // below.
    EXPECT_EQ(m_log.count("system class loader"), 0);

    // A class that cannot be found does not make the backend unusable; it falls back and says so
    // once.
    auto fallback = JvmBackend::withLoaderOf(testVm(), "org/dravello/jnitest.Missing");
    EXPECT_TRUE(fallback->isUsable());
    EXPECT_EQ(m_log.count("using the system class loader"), 1);
}

} // namespace
