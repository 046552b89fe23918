/*
 * Builds the status page from the installation settings and starts it. The constructor builds the
 * StatusData over the board and journal first, as the header declares it first. It then adds the
 * routes, which keep references to that data, so the page must outlive its server. startStatusPage
 * returns nullptr without building anything when the page is off or cannot listen.
 */
#include "web/status_page.h"

#include "web/kiosk_routes.h"
#include "web/status_routes.h"

namespace taliv::web {

StatusPage::StatusPage(const InstallationSettings& settings, const StatusBoard& board,
                       std::string journalPath)
    : data_(board, std::move(journalPath), settings.terminalNames),
      server_(settings.webAddress, settings.webPort, settings.webPasswordVerifier,
              settings.webCertificateFile, settings.webKeyFile) {
    addStatusRoutes(server_.http(), data_);
    addKioskRoutes(server_.http(), webSocketPortFromEnvironment());
    server_.servePublicly("/terminal");
}

std::unique_ptr<StatusPage> startStatusPage(const InstallationSettings& settings,
                                            const StatusBoard& board,
                                            const std::string& journalPath, std::string& logLine,
                                            std::function<void(const std::string&)> notice) {
    logLine.clear();
    if (!settings.webActive)
        return nullptr;
    // An empty text from listenProblem means the address can be served.
    if (std::string problem = listenProblem(settings); !problem.empty()) {
        logLine = problem;
        return nullptr;
    }
    auto page = std::make_unique<StatusPage>(settings, board, journalPath);
    page->server().onNotice(std::move(notice));
    // When start fails it writes the reason into logLine, which is kept as the log line.
    if (!page->server().start(logLine))
        return nullptr;
    logLine = "Página de status: " + page->server().url();
    return page;
}

}  // namespace taliv::web
