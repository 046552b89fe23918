// The status page as the console runs it: its data sources and its server, started from the
// installation's [Web] settings after the terminal server is up. Nothing here touches the
// window: the console publishes into the StatusBoard and the page only reads.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "settings/installation_settings.h"
#include "web/status_data.h"
#include "web/status_server.h"

namespace taliv::web {

class StatusPage {
  public:
    StatusPage(const InstallationSettings& settings, const StatusBoard& board,
               std::string journalPath);
    StatusServer& server() { return server_; }

  private:
    StatusData data_;
    StatusServer server_;
};

// Starts the page as the settings say. `logLine` gets the one line for the log: where the page
// is, or why it is not served (off, an address beyond the loopback without a password, the
// address not available); nullptr when it does not run. `notice` gets the later lines for the
// log (see StatusServer::onNotice), on the page's threads.
std::unique_ptr<StatusPage> startStatusPage(const InstallationSettings& settings,
                                            const StatusBoard& board,
                                            const std::string& journalPath, std::string& logLine,
                                            std::function<void(const std::string&)> notice = {});

}  // namespace taliv::web
