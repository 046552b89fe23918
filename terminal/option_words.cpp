#include "option_words.h"

namespace tc506m {

ServerAddress parseServerAddress(const std::string& hostPort) {
    const auto colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw std::invalid_argument("--server wants HOST:PORT, got " + hostPort);
    return {hostPort.substr(0, colon),
            wholeNumber<std::uint16_t>("--server", hostPort.substr(colon + 1), 1, 65535)};
}

}  // namespace tc506m
