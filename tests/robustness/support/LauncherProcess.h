#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The real desktop program as a child process, headless, its stdout and
// stderr (the game's log) read through a pipe, which no file-size limit
// touches. Optionally preloads the store probe, limits the size of files it
// may write, or runs it as another user.
struct LaunchSpec {
    std::vector<std::string> args;          // after the program name
    std::vector<std::string> env;           // extra NAME=value entries
    std::string logFile;                    // a copy of the log is left here, if given
    bool probe = false;                     // preload the store probe
    std::optional<long long> fileSizeLimit; // RLIMIT_FSIZE in bytes; SIGXFSZ ignored
    std::optional<uid_t> user;              // run as this user (and its group) when root
};

class LauncherProcess {
public:
    // Path of the launcher and of the probe, from the build.
    static std::string program();
    static std::string probeLibrary();

    explicit LauncherProcess(const LaunchSpec& spec);
    ~LauncherProcess();
    LauncherProcess(const LauncherProcess&) = delete;
    LauncherProcess& operator=(const LauncherProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // True once the child has ended (does not wait).
    bool hasEnded() { return poll(false, std::chrono::milliseconds(0), false); }
    // Waits for the end; false when `timeout` passed first (the child is then killed).
    bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Waits until the child stops (SIGSTOP) or ends; true when it stopped.
    bool waitStopped(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    void resume();
    // SIGKILL now, then reaps it.
    void kill();

    bool exited() const { return m_exited; }
    int exitCode() const { return m_exitCode; }
    // The signal that ended it, 0 if none.
    int signal() const { return m_signal; }
    std::string log() const;
    // "exit 0", "signal 9 (Killed)", "running".
    std::string describe() const;

private:
    bool poll(bool block, std::chrono::milliseconds timeout, bool untilStopped);
    void finishLog();

    pid_t m_pid = -1;
    std::thread m_reader;
    mutable std::mutex m_logMutex;
    std::string m_log;
    bool m_done = false, m_exited = false;
    int m_exitCode = -1, m_signal = 0;
    std::string m_logFile;
};

// Lines of `text` containing `needle`.
int countLines(const std::string& text, const std::string& needle);
