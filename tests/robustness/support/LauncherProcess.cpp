/*
 * Starts the launcher with fork and execve, collects its output on a reader thread and tracks how
 * it ends. The constructor leaves m_pid at or below zero if the pipe or the fork failed, so
 * callers check started() first. Waiting goes through poll, the one place that reaps the child; it
 * records the exit code or signal and then joins the reader, so the log is complete once the end
 * has been seen. m_log is shared with the reader and guarded by m_logMutex.
 */
#include "LauncherProcess.h"

#include "SettingsFile.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

std::string LauncherProcess::program() { return DRAVELLO_LAUNCHER; }
std::string LauncherProcess::probeLibrary() { return DRAVELLO_STORE_PROBE; }

LauncherProcess::LauncherProcess(const LaunchSpec& spec) : m_logFile(spec.logFile)
{
    // Everything the child needs is made before fork: after it, only calls
    // that are safe in a child of a threaded process.
    std::vector<std::string> argv{program(), "--headless"};
    argv.insert(argv.end(), spec.args.begin(), spec.args.end());
    std::vector<std::string> env;
    // An inherited preload or SDL setting would otherwise reach the child beside the ones chosen
    // below.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 && std::strncmp(*e, "SDL_", 4) != 0)
            env.emplace_back(*e);
    env.emplace_back("SDL_VIDEODRIVER=dummy");
    env.emplace_back("SDL_AUDIODRIVER=dummy");
    if (spec.probe) {
        env.push_back("LD_PRELOAD=" + probeLibrary());
        // The preloaded probe comes ahead of the ASan runtime, which in a sanitizer build would
        // refuse to start over that order.
        env.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
    }
    env.insert(env.end(), spec.env.begin(), spec.env.end());
    std::vector<char*> cargv, cenv;
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);

    int pipeFds[2];
    // Close-on-exec keeps the write end out of other programs started meanwhile; a copy held there
    // would keep the reader from seeing end of file. The dup2 copies on 1 and 2 do survive the
    // exec.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    rlimit limit{};
    if (spec.fileSizeLimit) {
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit changes; the hard one stays as getrlimit reported it.
        limit.rlim_cur = static_cast<rlim_t>(*spec.fileSizeLimit);
    }
    const bool switchUser = spec.user && ::geteuid() == 0;
    const uid_t user = spec.user.value_or(0);

    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::setpgid(0, 0);
        if (spec.fileSizeLimit) {
            // A real full disk says ENOSPC; a size limit would kill by signal instead.
            ::signal(SIGXFSZ, SIG_IGN);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // The order matters: groups can be changed only while still root, so setuid comes last.
        // Exit code 125 means the switch failed, 127 that the exec did; started() is true in both
        // cases.
        if (switchUser && (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0))
            ::_exit(125);
        ::execve(cargv[0], cargv.data(), cenv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    const int readFd = pipeFds[0];
    if (m_pid < 0) {
        ::close(readFd);
        return;
    }
    // Reading all the time keeps the child from blocking on a full pipe. The thread uses this
    // object, so finishLog must join it before the members go.
    m_reader = std::thread([this, readFd] {
        char buf[16384];
        ssize_t n;
        while ((n = ::read(readFd, buf, sizeof buf)) > 0) {
            std::lock_guard lock(m_logMutex);
            m_log.append(buf, static_cast<size_t>(n));
        }
        ::close(readFd);
    });
}

void LauncherProcess::finishLog()
{
    if (m_reader.joinable())
        m_reader.join();
    if (!m_logFile.empty())
        settingsfile::writeBytes(m_logFile, log());
}

LauncherProcess::~LauncherProcess()
{
    if (m_pid > 0 && !m_done)
        kill();
    finishLog();
}

bool LauncherProcess::poll(bool block, std::chrono::milliseconds timeout, bool untilStopped)
{
    // With no child left to wait for, the answer is "ended": true for wait and hasEnded, false for
    // waitStopped.
    if (m_pid <= 0 || m_done)
        return !untilStopped;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(m_pid, &status, WNOHANG | (untilStopped ? WUNTRACED : 0));
        if (r == m_pid) {
            // Seen only with WUNTRACED. m_done stays false, so the child can still be resumed,
            // waited for or killed.
            if (WIFSTOPPED(status))
                return true;
            m_done = true;
            m_exited = WIFEXITED(status);
            m_exitCode = m_exited ? WEXITSTATUS(status) : -1;
            m_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            finishLog();
            return !untilStopped;
        }
        if (!block || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool LauncherProcess::wait(std::chrono::milliseconds timeout)
{
    if (poll(true, timeout, false))
        return true;
    // The child is reaped here too, so after a timeout describe() normally tells of signal 9.
    kill();
    return false;
}

bool LauncherProcess::waitStopped(std::chrono::milliseconds timeout) { return poll(true, timeout, true); }

void LauncherProcess::resume()
{
    if (m_pid > 0 && !m_done)
        ::kill(m_pid, SIGCONT);
}

void LauncherProcess::kill()
{
    if (m_pid <= 0 || m_done)
        return;
    ::kill(m_pid, SIGKILL);
    poll(true, std::chrono::seconds(30), false);
}

std::string LauncherProcess::log() const
{
    std::lock_guard lock(m_logMutex);
    return m_log;
}

std::string LauncherProcess::describe() const
{
    if (!m_done)
        return "running";
    if (m_exited)
        return "exit " + std::to_string(m_exitCode);
    return "signal " + std::to_string(m_signal) + " (" + ::strsignal(m_signal) + ")";
}

int countLines(const std::string& text, const std::string& needle)
{
    // A line counts once however often it holds the needle, and a final newline adds no empty
    // line: "a\n" is one line.
    int n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (std::string_view(text).substr(start, end - start).find(needle) != std::string_view::npos)
            ++n;
        start = end + 1;
    }
    return n;
}
