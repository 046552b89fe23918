/*
 * Makes and checks Argon2id password verifiers through libsodium, and pulls the password out of a
 * connect string. The first two functions make sure libsodium is initialised before they call it.
 */
#include "db/engine/detail/password_verifier.h"

#include <sodium.h>

#include <cctype>
#include <stdexcept>
#include "platform/text.h"

namespace taliv::dao::password {
namespace {

// Argon2id with 2 passes over 2 MiB: a few milliseconds per open on the store machine (see
// docs/performance.md); the interactive preset (64 MiB) costs about 200 ms of CPU per open.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = 2u * 1024u * 1024u;

void ensureSodium() {
    // A function-local static, so sodium_init runs only once. A success (0, or 1 when it was
    // already set up) or a failure is kept, and every later call throws again if it failed.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

std::string makeVerifier(const std::string& password) {
    ensureSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), kOpsLimit, kMemLimit) != 0) {
        throw std::runtime_error("out of memory while hashing the password");
    }
    // crypto_pwhash_str writes a NUL-terminated string that carries the salt and the settings, so
    // the verifier alone is enough for matches.
    return out;
}

bool matches(const std::string& verifier, const std::string& password) {
    ensureSodium();
    // Zero means the password hashes to the stored verifier under the settings kept inside that
    // verifier.
    return crypto_pwhash_str_verify(verifier.c_str(), password.data(), password.size()) == 0;
}

// Returns the value after the first "pwd=" key among the ';'-separated parts, in any case and with
// leading blanks skipped. For "DSN=x; PWD=abc" that is "abc"; when there is no such key it returns
// nullopt.
std::optional<std::string> fromConnect(const std::string& connect) {
    size_t start = 0;
    // The <= lets the part after the last ';' be examined once. For an empty string, that part is
    // the empty string itself.
    while (start <= connect.size()) {
        size_t end = connect.find(';', start);
        std::string part =
            connect.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t i = 0;
        while (i < part.size() && isWhiteSpace(part[i]))
            ++i;
        if (part.size() - i >= 4) {
            if (equalsIgnoreCase(std::string_view(part).substr(i, 4), "pwd="))
                return part.substr(i + 4);
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace taliv::dao::password
