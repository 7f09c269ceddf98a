/*
 * Turns an address from the game into one browser process or a logged refusal. open passes the
 * text through resolve, which rewrites two kinds of store link and then checks scheme, host and
 * characters; only the address resolve returns is handed on. With the browser off the same checks
 * run, but the result is just logged. The object's two settings are fixed at construction.
 */
#include "host/desktop/UrlOpener.h"

#include "engine/base/Log.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

using engine::LogLevel;

namespace host {
namespace {

constexpr size_t kMaxAddress = 2048;
constexpr const char* kStoreWeb = "https://play.google.com/store/";

// Only the text is lowered, so the prefix must be given in lower case. The cast matters because
// tolower is undefined for negative char values.
bool startsWithNoCase(const std::string& s, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

// A web address ready for the browser: a host after the scheme, and nothing a
// browser would not take literally (spaces, control characters).
bool plausibleWebAddress(const std::string& url, size_t schemeLength)
{
    if (url.size() <= schemeLength)
        return false;
    const char first = url[schemeLength];
    if (first == '/' || first == '?' || first == '#' || first == '@' || first == ':')
        return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        // As a signed char, a UTF-8 byte above 0x7F would be negative and count as a control
        // character; unsigned, it passes.
        const unsigned char u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

} // namespace

UrlOpener::UrlOpener(bool openBrowser, std::string command) : m_openBrowser(openBrowser), m_command(std::move(command))
{
}

UrlOpener::Decision UrlOpener::resolve(const std::string& url)
{
    Decision d;
    // Measured on the text as given, before a store link is rewritten.
    if (url.size() > kMaxAddress) {
        d.reason = "address longer than " + std::to_string(kMaxAddress) + " characters";
        return d;
    }
    std::string address = url;
    // Store links name an app by its package; the store's web page shows the same.
    if (startsWithNoCase(url, "market://details?"))
        address = std::string(kStoreWeb) + "apps/details?" + url.substr(std::strlen("market://details?"));
    else if (startsWithNoCase(url, "market://search?"))
        address = std::string(kStoreWeb) + "search?" + url.substr(std::strlen("market://search?"));
    else if (startsWithNoCase(url, "market:")) {
        d.reason = "a store link of a kind the web store does not show";
        return d;
    }

    // Stays 0 when neither scheme matches; otherwise it is the offset where the host begins.
    size_t scheme = 0;
    if (startsWithNoCase(address, "https://"))
        scheme = 8;
    else if (startsWithNoCase(address, "http://"))
        scheme = 7;
    if (scheme == 0) {
        d.reason = "only http and https addresses are opened";
        return d;
    }
    if (!plausibleWebAddress(address, scheme)) {
        d.reason = "not a well-formed web address";
        return d;
    }
    d.allowed = true;
    d.address = address;
    return d;
}

bool UrlOpener::open(const std::string& url)
{
    const Decision d = resolve(url);
    if (!d.allowed) {
        engine::log(LogLevel::Warn, "Host: refusing to open \"%s\": %s", url.c_str(), d.reason.c_str());
        return false;
    }
    if (!m_openBrowser) {
        engine::log(LogLevel::Info, "Host: would open %s (browser off)", d.address.c_str());
        return true;
    }
    // No shell: the address is one argument, whatever characters it holds.
    std::string program = m_command;
    // argv needs writable strings, so both are copied into locals that live until the spawn
    // returns.
    std::string argument = d.address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // Looks the command up in PATH and takes it as one program name, never split into arguments.
    // The error comes back as the return value, not in errno.
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        engine::log(LogLevel::Warn, "Host: cannot start %s to open %s: %s", program.c_str(), d.address.c_str(),
                    std::strerror(rc));
        return false;
    }
    engine::log(LogLevel::Info, "Host: opening %s", d.address.c_str());
    // Some openers wait for the browser; reap them whenever they end.
    std::thread([pid] {
        int status = 0;
        // The pid is captured by value because this thread outlives the call. An interrupted wait
        // is repeated; without the wait, a finished opener would remain a zombie.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

} // namespace host
