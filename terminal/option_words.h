// Pieces of the command lines of the terminal programs (tc506m-terminal, tc506m-load): a walk
// over "--option [value]" words, whole numbers in a range and the server's HOST:PORT. Each
// throws std::invalid_argument with a message for the user.
#pragma once

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tc506m {

class OptionCursor {
  public:
    explicit OptionCursor(const std::vector<std::string>& args) : args_(args) {}

    // Moves to the next option; false past the last one.
    bool next() { return ++at_ < args_.size(); }
    const std::string& option() const { return args_[at_]; }
    // The word after the option, which it consumes.
    const std::string& value() {
        if (at_ + 1 >= args_.size())
            throw std::invalid_argument(option() + " needs a value");
        return args_[++at_];
    }

  private:
    const std::vector<std::string>& args_;
    std::size_t at_ = static_cast<std::size_t>(-1);
};

template <typename T>
T wholeNumber(const std::string& option, const std::string& text, T min, T max) {
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value < min || value > max) {
        throw std::invalid_argument(option + ": not a number in range: " + text);
    }
    return value;
}

struct ServerAddress {
    std::string host;
    std::uint16_t port = 0;
};

// The value of --server: HOST:PORT.
ServerAddress parseServerAddress(const std::string& hostPort);

}  // namespace tc506m
