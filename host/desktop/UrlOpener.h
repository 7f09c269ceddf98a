#pragma once

#include <string>

namespace host {

// Opens web pages in the desktop's browser: http and https addresses as they
// are, store links as the store's web page; anything else is refused.
class UrlOpener {
public:
    struct Decision {
        bool allowed = false;
        std::string address; // what the browser gets
        std::string reason;  // why it was refused
    };

    UrlOpener(bool openBrowser, std::string command);

    // What opening `url` would do; no side effects.
    static Decision resolve(const std::string& url);

    // Starts the browser command without a shell (or only logs when the
    // browser is off). False when the address is refused or the command could
    // not be started.
    bool open(const std::string& url);

private:
    bool m_openBrowser;
    std::string m_command;
};

} // namespace host
