/*
 * Runs the JNI helper against C++ functions registered in a NativeHostBackend under a class path,
 * a name and a signature. The fixture registers four such functions and installs the backend; a
 * test then looks a method up through JniHelper, calls it, and checks the answer, the arguments
 * recorded in m_calls and the lines held by m_log. Failures show up as empty or false results plus
 * log lines, so several tests count those lines exactly, and an extra line logged during set-up
 * would break them.
 */
#include "LogCapture.h"

#include "engine/jni/JniHelper.h"
#include "engine/jni/NativeHostBackend.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace engine;

namespace {

constexpr const char* kActivity = "de/Quorvik/Dravello.AppActivity";
constexpr const char* kSendEvent = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;J)V";

class NativeHost : public testing::Test {
protected:
    void SetUp() override
    {
        m_backend = std::make_shared<NativeHostBackend>();
        ASSERT_TRUE(m_backend->registerStaticMethod(kActivity, "sendEvent", kSendEvent, [this](const JniArgs& a) {
            m_calls.push_back(a);
            return JniResult{};
        }));
        ASSERT_TRUE(m_backend->registerStaticMethod(kActivity, "openLeaderboard", "(I)V", [this](const JniArgs& a) {
            // Both void functions record into the same m_calls, so an empty list shows that
            // neither of them ran.
            m_calls.push_back(a);
            return JniResult{};
        }));
        ASSERT_TRUE(m_backend->registerStaticMethod(kActivity, "isGPGSupported", "()Z",
                                                    [this](const JniArgs&) { return JniResult{m_available}; }));
        ASSERT_TRUE(m_backend->registerStaticMethod(kActivity, "collectScore", "()I",
                                                    [](const JniArgs&) { return JniResult{std::int32_t{-5}}; }));
        JniHelper::setBackend(m_backend);
    }
    // Detaches the backend while the fixture is still whole: three of its functions capture this
    // and would otherwise stay reachable through JniHelper.
    void TearDown() override { JniHelper::setBackend(nullptr); }

    // Built with the fixture, before SetUp runs, so it also sees whatever the registrations log.
    LogCapture m_log;
    std::shared_ptr<NativeHostBackend> m_backend;
    std::vector<JniArgs> m_calls;
    bool m_available = true;
};

TEST_F(NativeHost, PassesTextAndLongArgumentsThrough)
{
    auto m = JniHelper::getStaticMethodInfo(kActivity, "sendEvent", kSendEvent);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->callVoid({"Shop", "button_press", "buy_car", std::int64_t{-1}}));
    // An int passed where J is wanted is widened with its sign.
    EXPECT_TRUE(m->callVoid({"a", "b", "c", std::int32_t{-1}}));
    ASSERT_EQ(m_calls.size(), 2u);
    EXPECT_EQ(m_calls[0], (JniArgs{"Shop", "button_press", "buy_car", std::int64_t{-1}}));
    // Index 3 is the J argument. std::get throws if the variant still holds a 32-bit int, so this
    // checks the stored type as well as the value.
    EXPECT_EQ(std::get<std::int64_t>(m_calls[1][3]), -1);
}

TEST_F(NativeHost, AnswersBooleansAndInts)
{
    auto gpg = JniHelper::getStaticMethodInfo(kActivity, "isGPGSupported", "()Z");
    auto score = JniHelper::getStaticMethodInfo(kActivity, "collectScore", "()I");
    ASSERT_TRUE(gpg && score);
    EXPECT_EQ(gpg->callBoolean(), true);
    // The registered function reads m_available on each call, so the method info found earlier
    // gives the new answer without another lookup.
    m_available = false;
    EXPECT_EQ(gpg->callBoolean(), false);
    EXPECT_EQ(score->callInt(), -5);
}

struct LookupCase {
    const char* classPath;
    const char* name;
    const char* signature;
    bool found;
};

class NativeHostLookup : public NativeHost, public testing::WithParamInterface<LookupCase> {};

TEST_P(NativeHostLookup, FollowsTheJvmRules)
{
    const auto& c = GetParam();
    auto m = JniHelper::getStaticMethodInfo(c.classPath, c.name, c.signature);
    EXPECT_EQ(m.has_value(), c.found) << c.classPath << " " << c.name << c.signature;
    if (!c.found) {
        // GoogleTest builds a new fixture for each case, so the one line can only come from this
        // set-up and this lookup.
        EXPECT_EQ(m_log.lines().size(), 1u) << "a failed lookup logs one line";
    }
}

// Slashes, dots or a mix of them in the class path name the same class. Everything else has to
// match exactly: the parameter type, the return type, upper and lower case, every path segment,
// and even the absence of a trailing space in the signature.
INSTANTIATE_TEST_SUITE_P(
    Lookups, NativeHostLookup,
    testing::Values(LookupCase{kActivity, "openLeaderboard", "(I)V", true},
                    LookupCase{"de/Quorvik/Dravello/AppActivity", "openLeaderboard", "(I)V", true},
                    LookupCase{"de.Quorvik.Dravello.AppActivity", "openLeaderboard", "(I)V", true},
                    LookupCase{kActivity, "openLeaderboard", "(J)V", false},
                    LookupCase{kActivity, "openLeaderboard", "(I)Z", false},
                    LookupCase{kActivity, "openleaderboard", "(I)V", false},
                    LookupCase{"de/Quorvik/Dravello.OtherActivity", "openLeaderboard", "(I)V", false},
                    LookupCase{"de/Quorvik.AppActivity", "openLeaderboard", "(I)V", false},
                    LookupCase{"de//Dravello.AppActivity", "openLeaderboard", "(I)V", false},
                    LookupCase{kActivity, "", "(I)V", false}, LookupCase{kActivity, "open.Leaderboard", "(I)V", false},
                    LookupCase{kActivity, "openLeaderboard", "(I)V ", false}));

// Arguments that do not fit openLeaderboard's (I)V; what labels the case in a failure message.
struct BadCall {
    const char* what;
    JniArgs args;
};

class NativeHostBadArgs : public NativeHost, public testing::WithParamInterface<BadCall> {};

TEST_P(NativeHostBadArgs, FailWithoutCalling)
{
    auto m = JniHelper::getStaticMethodInfo(kActivity, "openLeaderboard", "(I)V");
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->callVoid(GetParam().args)) << GetParam().what;
    // The arguments are checked before the function is entered: the call reports false, nothing is
    // recorded, and one line is logged.
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(m_log.lines().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Calls, NativeHostBadArgs,
                         testing::Values(BadCall{"none", {}}, BadCall{"two", {std::int32_t{1}, std::int32_t{2}}},
                                         BadCall{"text for int", {"0"}}, BadCall{"long for int", {std::int64_t{1}}}));

TEST_F(NativeHost, CallForTheWrongResultKindFails)
{
    auto m = JniHelper::getStaticMethodInfo(kActivity, "isGPGSupported", "()Z");
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->callVoid());
    EXPECT_FALSE(m->callInt().has_value());
    // One line from callVoid and one from callInt, each naming the kind the method really returns.
    EXPECT_EQ(m_log.count("returns boolean"), 2);
}

TEST_F(NativeHost, FunctionAnsweringTheWrongKindIsNotTrusted)
{
    // The signature promises an int but the function answers a bool. Registration and lookup both
    // succeed, as the mismatch only shows once the function has run.
    m_backend->registerStaticMethod(kActivity, "broken", "()I", [](const JniArgs&) { return JniResult{true}; });
    auto m = JniHelper::getStaticMethodInfo(kActivity, "broken", "()I");
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->callInt().has_value());
}

TEST_F(NativeHost, FunctionThatThrowsFailsTheCallWithoutThrowing)
{
    m_backend->registerStaticMethod(kActivity, "throws", "()V",
                                    [](const JniArgs&) -> JniResult { throw std::runtime_error("host is down"); });
    auto m = JniHelper::getStaticMethodInfo(kActivity, "throws", "()V");
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->callVoid());
    // The exception ends inside the call, and its text survives in a single log line.
    EXPECT_EQ(m_log.count("host is down"), 1);
}

TEST_F(NativeHost, MalformedRegistrationsAreRefused)
{
    auto noop = [](const JniArgs&) { return JniResult{}; };
    // Refused in turn: a class path with an empty segment, a parameter type F, and a null
    // function.
    EXPECT_FALSE(m_backend->registerStaticMethod("de//X", "f", "()V", noop));
    EXPECT_FALSE(m_backend->registerStaticMethod(kActivity, "f", "(F)V", noop));
    EXPECT_FALSE(m_backend->registerStaticMethod(kActivity, "f", "()V", nullptr));
    // The null function used a valid path and signature, so this lookup shows that a refused
    // registration leaves no entry behind.
    EXPECT_FALSE(JniHelper::getStaticMethodInfo(kActivity, "f", "()V"));
}

TEST_F(NativeHost, WithoutABackendEveryLookupFails)
{
    JniHelper::setBackend(nullptr);
    EXPECT_FALSE(JniHelper::getStaticMethodInfo(kActivity, "openLeaderboard", "(I)V"));
    EXPECT_EQ(m_log.count("no backend"), 1);
}

TEST_F(NativeHost, MethodFoundStaysCallableAfterUnregistering)
{
    auto m = JniHelper::getStaticMethodInfo(kActivity, "openLeaderboard", "(I)V");
    // The method info was fetched before this and keeps what it needs to make the call; only
    // lookups made afterwards find nothing.
    m_backend->unregisterAll();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->callVoid({std::int32_t{0}}));
    EXPECT_FALSE(JniHelper::getStaticMethodInfo(kActivity, "openLeaderboard", "(I)V"));
}

} // namespace
