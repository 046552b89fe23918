#include "console/link_environment.h"

#include <cstdlib>
#include <string>

namespace taliv {

void describeConsoleToLink(const InstallationSettings& settings, int pagePort) {
    const bool tls = !settings.webCertificateFile.empty() && !settings.webKeyFile.empty();
    // A page served over HTTPS may only open a wss:// link: the terminals' WebSocket port takes
    // the page's certificate unless the environment names its own.
    if (tls && !std::getenv("SC504_WS_CERTIFICATE") && !std::getenv("SC504_WS_KEY")) {
        ::setenv("SC504_WS_CERTIFICATE", settings.webCertificateFile.c_str(), 1);
        ::setenv("SC504_WS_KEY", settings.webKeyFile.c_str(), 1);
    }
    if (!settings.webOrigins.empty() && !std::getenv("SC504_WS_ORIGINS"))
        ::setenv("SC504_WS_ORIGINS", settings.webOrigins.c_str(), 1);
    if (pagePort > 0) {
        ::setenv("SC504_WS_PAGE_PORT", std::to_string(pagePort).c_str(), 1);
        ::setenv("SC504_WS_PAGE_SCHEME", tls ? "https" : "http", 1);
    } else {
        ::unsetenv("SC504_WS_PAGE_PORT");
        ::unsetenv("SC504_WS_PAGE_SCHEME");
    }
}

}  // namespace taliv
