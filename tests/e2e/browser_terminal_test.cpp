// A real browser as a price checker: headless Chromium opens the console's kiosk page with a
// code in its address, against the demo database. The page shows the answer, the console lists
// the browser's address, over plain HTTP and over HTTPS (with wss for the terminal link).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "console_with_websocket.h"
#include "headless_browser.h"
#include "tests/support/installed_console.h"

namespace taliv {
namespace {

using tests::HeadlessBrowser;
using tests::waitUntil;
using namespace std::chrono_literals;

// The console's child process runs with both locale variables set to pt_BR.UTF-8. Each test first
// fills TALIV.MDB with the demo data.
class BrowserTerminal : public tests::InstalledConsoleTest {
  protected:
    BrowserTerminal() : InstalledConsoleTest("e2e-browser") {
        setVariable("LANG", "pt_BR.UTF-8");
        setVariable("LC_ALL", "pt_BR.UTF-8");
    }

    void SetUp() override {
        if (HeadlessBrowser::program().empty())
            GTEST_SKIP() << "chromium is not installed (scripts/bootstrap installs it)";
        // The demo database has to be built without error before any page is opened.
        ASSERT_EQ(talivDb({"demo", "--file", "TALIV.MDB"}).status, 0);
    }

    // Opens the page with a scan of 1001 and checks what it shows and that the console lists it.
    void scanInTheBrowser(const std::string& settings, const std::string& scheme) {
        // Porta=0 leaves the port unfixed, so the actual port is read from the console's
        // status-page line in the log.
        writeSettings(settings);
        std::string log;
        std::uint16_t webSocketPort = 0;
        auto console = tests::startConsoleWithWebSocket(options, webSocketPort, log);
        ASSERT_TRUE(console) << log;
        std::smatch page;
        // The scheme is part of the pattern, so the HTTPS test fails if the console announces a
        // plain HTTP page. The port is captured as group 1.
        const std::regex where("Página de status: " + scheme + R"(://127\.0\.0\.1:(\d+)/)");
        ASSERT_TRUE(waitUntil([&] {
            log += console->takeOutput();
            return std::regex_search(log, page, where);
        })) << log;

        // The code to scan travels in the address fragment, as #scan=1001.
        HeadlessBrowser browser(scheme + "://127.0.0.1:" + page[1].str() + "/terminal#scan=1001");
        ASSERT_TRUE(browser.ready()) << browser.problem();
        std::string shown;
        // The test waits up to 30 seconds for the price to appear. If it never does, the failure
        // prints the screen text and the page's record.
        EXPECT_TRUE(waitUntil(
            [&] {
                shown = browser.evaluate("document.getElementById('tela-texto').textContent")
                            .value_or("");
                return shown.find("R$ 27,90 / UN") != std::string::npos;
            },
            30s))
            << shown << "\n"
            << browser.evaluate("document.getElementById('registro').textContent").value_or("");
        EXPECT_EQ(shown, "ARROZ TIPO 1 5KG\nR$ 27,90 / UN");
        const std::string record =
            browser.evaluate("document.getElementById('registro').textContent").value_or("");
        // The record must show the scan, then a screen clear, then the description drawn as text.
        EXPECT_NE(record.find("SCAN 1001\nCLEAR 271\nTEXT x=96 y=75 font=Vera.ttf size=26 fg=260 "
                              "bg=271 text=ARROZ TIPO 1 5KG\n"),
                  std::string::npos)
            << record;
        // The console's roster must list the browser's address as a line of its own.
        EXPECT_TRUE(waitUntil([&] {
            log += console->takeOutput();
            return log.find("\n127.0.0.1\n") != std::string::npos;
        })) << "the roster lists the browser's address\n"
            << log;
        // A screenshot is saved only when this variable is set and not empty.
        if (const char* picture = std::getenv("TALIV_BROWSER_SCREENSHOT"); picture && *picture) {
            EXPECT_TRUE(browser.screenshot(picture));
        }

        // The console must stop with status 0.
        EXPECT_EQ(tests::stopConsole(*console), 0);
    }
};

TEST_F(BrowserTerminal, ThePageShowsTheAnswerToTheCodeInItsAddress) {
    scanInTheBrowser("[Web]\nPorta=0\n", "http");
}

TEST_F(BrowserTerminal, OverHttpsThePageAndItsTerminalLinkAreEncrypted) {
    const std::string certificate = (folder_ / "servidor.pem").string();
    const std::string key = (folder_ / "servidor.key").string();
    const auto made = tests::runProgram(
        "/usr/bin/openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                             "/CN=127.0.0.1", "-keyout", key, "-out", certificate});
    ASSERT_EQ(made.status, 0) << made.err;
    scanInTheBrowser("[Web]\nPorta=0\nCertificado=" + certificate + "\nChave=" + key + "\n",
                     "https");
}

}  // namespace
}  // namespace taliv
