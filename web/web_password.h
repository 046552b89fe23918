// The status page's password: the settings file keeps only its verifier (a libsodium Argon2id
// hash string, made by `taliv-db web-passwd`), never the password. A request's password is
// checked against it once; a password that passed is then recognised by a keyed digest kept in
// memory (compared in constant time), so page refreshes do not pay the slow hash again. Slow
// checks run one at a time: guessing costs the guesser, never more than one core. Thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace taliv::web {

// A new verifier for `password`.
std::string makePasswordVerifier(const std::string& password);

class PasswordCheck {
  public:
    explicit PasswordCheck(std::string verifier);

    // False when no verifier is set: every request passes.
    bool required() const { return !verifier_.empty(); }
    bool accepts(const std::string& password);

  private:
    using Digest = std::array<unsigned char, 32>;
    Digest digestOf(const std::string& password) const;

    static constexpr std::size_t kRememberedPasswords = 8;
    const std::string verifier_;
    std::array<unsigned char, 32> key_{};
    std::mutex slowCheck_;
    std::mutex acceptedMutex_;
    std::vector<Digest> accepted_;
};

// The password of an "Authorization: Basic ..." header value (the user name is not checked);
// empty when the value is not Basic credentials.
std::string basicPassword(const std::string& authorization);

}  // namespace taliv::web
