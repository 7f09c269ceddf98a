// The game started the way Android starts it, inside a real JVM run with
// -Xcheck:jni: Java loads libdravello with System.loadLibrary (JNI_OnLoad
// installs the bridge), runs its SDL_main on a Java thread (headless, SDL's
// dummy drivers), pauses and resumes it as the activity's lifecycle does and
// destroys it. This program plays SDL's Android glue: the activity's native
// methods find SDL_main in the library and push SDL's application events.
#include "engine/base/Log.h"
#include "engine/jni/JniHelper.h"
#include "engine/platform/Backend.h"
#include "engine/store/SettingsStore.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <jni.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs a Java VM inside the test process and follows the game from outside while it plays on a
// thread started by Java. The test thread calls the activity's static methods, whose native halves
// here start SDL_main or queue SDL events. It learns of progress by polling three things: the
// calls the Java host recorded, the engine's frame counter and the captured log. This mutex guards
// the log and the VM's output, since both are filled from other threads. A second suite calls
// SDL_main directly, without Java, to check how it refuses bad arguments.
std::mutex g_mutex;
std::string g_jvmOutput;
std::vector<std::string> g_log;

jint JNICALL captureJvmOutput(FILE*, const char* format, va_list args)
{
    char buf[4096];
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    std::lock_guard lock(g_mutex);
    // vsnprintf returns the length the full text would have had, so the count is capped at what
    // the buffer holds: a message of 5000 bytes adds 4095. A negative result, an encoding error,
    // adds nothing.
    g_jvmOutput.append(buf, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
    return n;
}

// Compares whole lines, so the text must match the log exactly and not just in part.
bool logged(const std::string& line)
{
    std::lock_guard lock(g_mutex);
    return std::find(g_log.begin(), g_log.end(), line) != g_log.end();
}

void pushAppEvents(std::initializer_list<Uint32> types)
{
    for (Uint32 type : types) {
        SDL_Event e{};
        e.type = type;
        // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative
        // number on error. A lost lifecycle event would otherwise show up later as a timeout with
        // no cause.
        if (SDL_PushEvent(&e) != 1)
            ADD_FAILURE() << "SDL did not take the event: " << SDL_GetError();
    }
}

void pushKey(SDL_Keycode key)
{
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
}

// A finger down and up at fractions of the window, as Android's touch screen sends it.
void pushTap(float x, float y)
{
    // Both events carry the same touch and finger numbers, which is what joins them into one tap.
    for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 1;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
}

// --- SDL's Android glue ----------------------------------------------------------

jint JNICALL nativeRunMain(JNIEnv* env, jclass, jstring library, jstring function, jobjectArray arguments)
{
    const char* lib = env->GetStringUTFChars(library, nullptr);
    const char* fn = env->GetStringUTFChars(function, nullptr);
    // Java has loaded the library already; SDL finds the entry in it by name.
    void* handle = dlopen(lib, RTLD_NOW | RTLD_NOLOAD);
    auto entry = handle ? reinterpret_cast<int (*)(int, char**)>(dlsym(handle, fn)) : nullptr;
    env->ReleaseStringUTFChars(function, fn);
    env->ReleaseStringUTFChars(library, lib);
    if (!entry) {
        ADD_FAILURE() << "no SDL_main in the loaded library: " << dlerror();
        return -1;
    }
    // The first argument is the program's name by convention, so the options from Java start at
    // index 1.
    std::vector<std::string> args{"app_process"};
    for (jsize i = 0; i < env->GetArrayLength(arguments); ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(arguments, i));
        const char* chars = env->GetStringUTFChars(s, nullptr);
        args.emplace_back(chars);
        env->ReleaseStringUTFChars(s, chars);
        // This native call lasts as long as the game runs, and local references are otherwise
        // freed when it returns.
        env->DeleteLocalRef(s);
    }
    // The pointers are taken after args is complete. Adding a string later could move the others
    // and leave argv pointing at freed memory.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // argv ends with a null pointer that argc does not count: four options give an argc of 5 and
    // six entries.
    argv.push_back(nullptr);
    int status = entry(static_cast<int>(args.size()), argv.data());
    // Gives back the reference taken by dlopen above; the library stays loaded through Java's own.
    dlclose(handle);
    return status;
}

// Android announces each change in two steps, first that it will happen and then that it did, and
// the order here keeps to that.
void JNICALL nativePause(JNIEnv*, jclass) { pushAppEvents({SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERBACKGROUND}); }
void JNICALL nativeResume(JNIEnv*, jclass) { pushAppEvents({SDL_APP_WILLENTERFOREGROUND, SDL_APP_DIDENTERFOREGROUND}); }
void JNICALL nativeQuit(JNIEnv*, jclass) { pushAppEvents({SDL_APP_TERMINATING}); }

class LibraryStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::setLogQuiet(true);
        engine::setLogSink([](engine::LogLevel, const std::string& line) {
            std::lock_guard lock(g_mutex);
            g_log.push_back(line);
        });
        m_dataDir = fs::temp_directory_path() / ("dravello-start-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dataDir);

        // The VM options point into the characters of these two strings, so both must live until
        // JNI_CreateJavaVM has returned.
        std::string classPath = std::string("-Djava.class.path=") + DRAVELLO_HOST_JAR + ":" + DRAVELLO_START_CLASSES;
        std::string libraryPath = std::string("-Djava.library.path=") + DRAVELLO_LIBRARY_DIR;
        JavaVMOption options[4];
        options[0].optionString = classPath.data();
        options[1].optionString = libraryPath.data();
        options[2].optionString = const_cast<char*>("-Xcheck:jni");
        // This option hands the VM a print function through extraInfo. The reports of -Xcheck:jni
        // then land in g_jvmOutput, where the test can search them.
        options[3].optionString = const_cast<char*>("vfprintf");
        options[3].extraInfo = reinterpret_cast<void*>(&captureJvmOutput);
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 4;
        args.options = options;
        // An option the VM does not know makes its creation fail, so the JNI checks cannot be
        // dropped silently.
        args.ignoreUnrecognized = JNI_FALSE;
        // Creating the VM attaches the calling thread. m_env belongs to that thread and must not
        // be used from another.
        ASSERT_EQ(JNI_CreateJavaVM(&m_vm, reinterpret_cast<void**>(&m_env), &args), JNI_OK);
        // FindClass returns a local reference. It may be kept in a member here because the test
        // thread was attached from C++ and does not return into Java between SetUp and the test's
        // end.
        m_activity = m_env->FindClass("org/dravello/launchtest/ActivityLifecycle");
        ASSERT_NE(m_activity, nullptr);
        const JNINativeMethod natives[] = {
            {const_cast<char*>("nativeRunMain"),
             const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;[Ljava/lang/String;)I"),
             reinterpret_cast<void*>(&nativeRunMain)},
            {const_cast<char*>("nativePause"), const_cast<char*>("()V"), reinterpret_cast<void*>(&nativePause)},
            {const_cast<char*>("nativeResume"), const_cast<char*>("()V"), reinterpret_cast<void*>(&nativeResume)},
            {const_cast<char*>("nativeQuit"), const_cast<char*>("()V"), reinterpret_cast<void*>(&nativeQuit)}};
        // Binds the native methods by name and signature. This must happen before Java calls one
        // of them, or the call ends in an UnsatisfiedLinkError.
        ASSERT_EQ(m_env->RegisterNatives(m_activity, natives, 4), 0);
        m_host = m_env->FindClass("de/Quorvik/Dravello/AppActivity");
        ASSERT_NE(m_host, nullptr);
    }
    void TearDown() override
    {
        engine::setLogSink(nullptr);
        std::error_code ec;
        // The error code version does not throw, so a folder that cannot be removed does not fail
        // the test.
        fs::remove_all(m_dataDir, ec);
        // The VM stays: a process can make only one.
    }

    void checked()
    {
        // Most JNI calls are not allowed while an exception is pending, so it is printed and
        // cleared at once and recorded as a failure.
        if (m_env->ExceptionCheck()) {
            m_env->ExceptionDescribe();
            m_env->ExceptionClear();
            ADD_FAILURE() << "a Java exception in the test's own call";
        }
    }
    void callActivity(const char* name)
    {
        m_env->CallStaticVoidMethod(m_activity, m_env->GetStaticMethodID(m_activity, name, "()V"));
        checked();
    }
    // Part k of the host's recorded call i (0 the method, then "S:" text arguments).
    std::string callPart(jint i, jint k)
    {
        auto s = static_cast<jstring>(m_env->CallStaticObjectMethod(
            m_host, m_env->GetStaticMethodID(m_host, "callPart", "(II)Ljava/lang/String;"), i, k));
        checked();
        if (!s)
            return {};
        const char* chars = m_env->GetStringUTFChars(s, nullptr);
        std::string out = chars ? chars : "";
        if (chars)
            m_env->ReleaseStringUTFChars(s, chars);
        // viewSent calls this in a polling loop on a thread that stays outside Java, so undeleted
        // references would pile up.
        m_env->DeleteLocalRef(s);
        return out;
    }
    // True once the host recorded sendView(name).
    bool viewSent(const std::string& name)
    {
        // The count is read once per search; a call recorded meanwhile is found at the next poll.
        jint n = m_env->CallStaticIntMethod(m_host, m_env->GetStaticMethodID(m_host, "callCount", "()I"));
        checked();
        for (jint i = 0; i < n; ++i)
            if (callPart(i, 0) == "sendView" && callPart(i, 1) == "S:" + name)
                return true;
        return false;
    }
    template <class Pred>
    static bool waitUntil(Pred done, std::chrono::milliseconds limit)
    {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            if (done())
                return true;
            std::this_thread::sleep_for(20ms);
        }
        // Checks once more after the deadline, in case the condition came true during the last
        // sleep. The limit governs when a new round may start, so a predicate that waits itself
        // can run past it.
        return done();
    }
    // Waits until no frame has been drawn for a while; false if frames go on.
    static bool framesStop()
    {
        return waitUntil(
            [] {
                // Two equal readings 300 ms apart count as stopped. Frames may still be drawn just
                // after the pause was queued, hence the repeated tries for up to 5 seconds.
                uint64_t before = engine::framesDrawn();
                std::this_thread::sleep_for(300ms);
                return engine::framesDrawn() == before;
            },
            5s);
    }

    JavaVM* m_vm = nullptr;
    JNIEnv* m_env = nullptr;
    jclass m_activity = nullptr;
    jclass m_host = nullptr;
    fs::path m_dataDir;
};

} // namespace

TEST_F(LibraryStartTest, JavaStartsTheGameWhichPausesItsLoopAndItsRunAwayAndStopsWithTheStoreClosed)
{
    // onCreate: the library comes in, and with it the bridge.
    auto library = static_cast<jstring>(m_env->CallStaticObjectMethod(
        m_activity, m_env->GetStaticMethodID(m_activity, "loadLibrary", "(Ljava/lang/String;)Ljava/lang/String;"),
        m_env->NewStringUTF("dravello")));
    checked();
    ASSERT_NE(library, nullptr);
    // The test reads engine state that the library has set, here and later through framesDrawn.
    // That works because both use one copy of the engine.
    ASSERT_TRUE(engine::JniHelper::getBackend());
    EXPECT_STREQ(engine::JniHelper::getBackend()->getName(), "JVM") << "JNI_OnLoad installs the Java VM's backend";
    {
        const char* path = m_env->GetStringUTFChars(library, nullptr);
        void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
        m_env->ReleaseStringUTFChars(library, path);
        ASSERT_NE(handle, nullptr);
        EXPECT_NE(dlsym(handle, "JNI_OnLoad"), nullptr);
        EXPECT_NE(dlsym(handle, "SDL_main"), nullptr);
        dlclose(handle);
    }

    // SDL's thread runs SDL_main; the boot screen hands over to the main screen.
    jclass stringClass = m_env->FindClass("java/lang/String");
    jobjectArray args = m_env->NewObjectArray(4, stringClass, nullptr);
    const std::string values[] = {"--assets", DRAVELLO_TEST_ASSETS_DIR, "--data-dir", m_dataDir.string()};
    for (jsize i = 0; i < 4; ++i) {
        jstring s = m_env->NewStringUTF(values[i].c_str());
        m_env->SetObjectArrayElement(args, i, s);
        m_env->DeleteLocalRef(s);
    }
    m_env->CallStaticVoidMethod(
        m_activity, m_env->GetStaticMethodID(m_activity, "start", "(Ljava/lang/String;[Ljava/lang/String;)V"), library,
        args);
    checked();
    // The view is reported by the game through the bridge, so its arrival shows that the boot
    // finished and that calls from C++ reach Java.
    ASSERT_TRUE(waitUntil([this] { return viewSent("MainScreen"); }, 60s))
        << "no sendView(\"MainScreen\") reached Java";
    const uint64_t shown = engine::framesDrawn();
    // Asks for more than ten new frames, so that a single late frame does not pass for a running
    // loop.
    EXPECT_TRUE(waitUntil([shown] { return engine::framesDrawn() > shown + 10; }, 10s)) << "the game draws";

    // onPause: the loop stops drawing; onResume: it draws again.
    callActivity("onPause");
    ASSERT_TRUE(framesStop()) << "the game goes on drawing in the background";
    const uint64_t away = engine::framesDrawn();
    std::this_thread::sleep_for(500ms);
    // The count must stand still for another half second after framesStop, and it is also the
    // baseline for the frames drawn after resuming.
    EXPECT_EQ(engine::framesDrawn(), away);
    callActivity("onResume");
    EXPECT_TRUE(waitUntil([away] { return engine::framesDrawn() > away + 10; }, 10s)) << "no frames after resuming";

    // onDestroy: SDL's terminating event ends SDL_main, with the store closed.
    // A run: Enter presses the focused Play, a finger on the tutorial starts it.
    pushKey(SDLK_RETURN);
    ASSERT_TRUE(waitUntil(
        [this] {
            // Taps again in each round, because the first taps may come before the tutorial is
            // there to receive them.
            pushTap(0.5f, 0.5f);
            std::this_thread::sleep_for(300ms);
            return viewSent("GameScene");
        },
        30s))
        << "no run started";
    // Away during the run: it pauses (once it drives; in the drive-in there is
    // nothing to pause, so try again a moment later).
    EXPECT_TRUE(waitUntil(
        [this] {
            callActivity("onPause");
            // Each try waits up to 2 seconds for the log line and then resumes whether it came or
            // not, so the next try starts from the foreground. The limit of 30 seconds leaves room
            // for about 15 tries.
            bool paused = waitUntil([] { return logged("GS: going to background, pausing"); }, 2s);
            callActivity("onResume");
            return paused;
        },
        30s))
        << "the run did not pause when the app went away";
    EXPECT_TRUE(logged("ad: GameScene"));

    callActivity("onDestroy");
    // Waits up to 20 seconds for SDL's thread. The status, the store and the files are read after
    // it has ended, so they can no longer change.
    jboolean ended =
        m_env->CallStaticBooleanMethod(m_activity, m_env->GetStaticMethodID(m_activity, "join", "(J)Z"), jlong{20000});
    checked();
    ASSERT_TRUE(ended) << "SDL_main did not return after the terminating event";
    EXPECT_EQ(m_env->GetStaticIntField(m_activity, m_env->GetStaticFieldID(m_activity, "status", "I")), 0);
    EXPECT_FALSE(engine::SettingsStore::getInstance().isOpen());
    EXPECT_TRUE(fs::is_regular_file(m_dataDir / engine::SettingsStore::kFileName));
    EXPECT_TRUE(logged("main: stopped (0)"));

    // The checks of -Xcheck:jni cover the whole run, so the search for warnings comes last; the
    // failure text is cut to 4000 characters.
    std::lock_guard lock(g_mutex);
    EXPECT_EQ(g_jvmOutput.find("WARNING"), std::string::npos) << g_jvmOutput.substr(0, 4000);
}

extern "C" int SDL_main(int argc, char* argv[]);

namespace {

int runMain(std::vector<std::string> args)
{
    // The program's name goes in before the pointers are taken, because inserting moves the
    // strings.
    args.insert(args.begin(), "app_process");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return SDL_main(static_cast<int>(args.size()), argv.data());
}

} // namespace

// What SDL_main is handed comes from outside (a desktop caller's command line).
TEST(LibraryStartArguments, AnythingButTheTwoFoldersIsRefusedBeforeAnythingStarts)
{
    engine::setLogQuiet(true);
    // An unknown option, a missing value, an empty value, and a valid pair followed by an option
    // without its value. Status 2 stands for refused arguments, while a start that fails later
    // gives 1.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--frames", "3"}, {"--assets"}, {"--assets", ""}, {"--data-dir", "/tmp", "--assets"}}) {
        EXPECT_EQ(runMain(args), 2) << args.front();
        EXPECT_FALSE(engine::SettingsStore::getInstance().isOpen());
    }
}

TEST(LibraryStartArguments, AMissingAssetsFolderEndsTheStartWithAnError)
{
    engine::setLogQuiet(true);
    const fs::path data = fs::temp_directory_path() / ("dravello-start-" + std::to_string(std::random_device{}()));
    EXPECT_EQ(runMain({"--assets", "/nonexistent-dravello-assets", "--data-dir", data.string()}), 1);
    EXPECT_FALSE(engine::SettingsStore::getInstance().isOpen());
    std::error_code ec;
    // The start may have made the data folder before it failed. If it did not, remove_all finds
    // nothing and that is no error.
    fs::remove_all(data, ec);
}
