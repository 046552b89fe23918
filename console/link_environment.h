// What the link library learns from the console through its environment, which SC504.DLL reads
// at tc_startserver: the TLS files of the terminals' WebSocket port and the pages that may open
// it. Set before the library starts and after the status page has (its port may be the system's
// choice).
#pragma once

#include "settings/installation_settings.h"

namespace taliv {

// SC504_WS_CERTIFICATE / SC504_WS_KEY: the page's certificate, unless the environment names its
// own. SC504_WS_ORIGINS: [Web] Origens, unless the environment names its own.
// SC504_WS_PAGE_PORT / SC504_WS_PAGE_SCHEME: the status page's port (`pagePort`, 0 when the page
// does not run: both unset) and its scheme.
void describeConsoleToLink(const InstallationSettings& settings, int pagePort);

}  // namespace taliv
