// A real browser for the tests: Debian's Chromium, headless, with a profile of its own, driven
// over its DevTools protocol (a WebSocket on loopback) so a test can read what a page shows once
// it shows it, and take a picture of it.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "websocket_peer.h"

namespace taliv::tests {

class HeadlessBrowser {
  public:
    // Where the browser is, or empty when it is not installed.
    static std::filesystem::path program();

    // Opens `url` in a window of `width` x `height` CSS pixels.
    HeadlessBrowser(const std::string& url, int width = 960, int height = 544);
    ~HeadlessBrowser();

    // True once the page can be asked; why not otherwise.
    bool ready() const { return devtools_ != nullptr; }
    const std::string& problem() const { return problem_; }
    // The value of a JavaScript expression in the page, as text (nullopt on an exception).
    std::optional<std::string> evaluate(const std::string& expression);
    // Shows the page in a viewport of `width` x `height` CSS pixels, as a phone's when `mobile`
    // (the window itself cannot be narrower than 500 pixels).
    bool emulateScreen(int width, int height, bool mobile);
    // Writes what the page shows to a PNG file.
    bool screenshot(const std::filesystem::path& file);

  private:
    std::optional<nlohmann::json> call(const std::string& method, nlohmann::json params);

    TempFolder profile_{"taliv-browser"};
    std::unique_ptr<ChildProcess> chromium_;
    std::unique_ptr<sc504::testing::WebSocketPeer> devtools_;
    std::string problem_;
    int nextId_ = 1;
};

}  // namespace taliv::tests
