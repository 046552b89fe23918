// The status page's password: the settings file keeps only its verifier (a libsodium Argon2id
// hash string, made by `taliv-db web-passwd`), never the password. A request's password is
// checked against it once; a password that passed is then recognised by a keyed digest kept in
// memory (compared in constant time), so page refreshes do not pay the slow hash again. Slow
// checks run one at a time: guessing costs the guesser, never more than one core. Thread-safe.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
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

// Slows password guessing, address by address: after kFreeGuesses wrong passwords in a row an
// address is refused for a lock-out window (a minute, doubling with each further window up to
// an hour), its password not even checked; a right password clears it. Other addresses are not
// concerned. The table is bounded: an address is forgotten an hour after its last wrong password
// or lock-out, and past kTrackedAddresses the one quiet for longest makes room. Thread-safe.
class GuessLimiter {
  public:
    // A reading of the monotonic clock (Clock::monotonicNow), handed in by the caller.
    using Instant = std::chrono::steady_clock::time_point;
    static constexpr int kFreeGuesses = 5;
    static constexpr std::size_t kTrackedAddresses = 1024;
    static constexpr std::chrono::seconds kFirstLockout{60};
    static constexpr std::chrono::seconds kLongestLockout{3600};
    static constexpr std::chrono::seconds kForgetAfter{3600};

    // How long `address` must still wait before a password of its is checked (0: not at all).
    std::chrono::seconds lockedFor(const std::string& address, Instant now);
    // A wrong password from `address`: the lock-out window it opens, when it opens one (the
    // caller tells it once).
    std::optional<std::chrono::seconds> failed(const std::string& address, Instant now);
    // A right password: the address starts afresh.
    void succeeded(const std::string& address);
    std::size_t trackedAddresses() const;

  private:
    struct Entry {
        int failures = 0;  // in a row, since the last window
        int windows = 0;
        Instant lockedUntil{};
        Instant lastFailure{};
        Instant quietSince() const { return std::max(lockedUntil, lastFailure); }
    };
    void makeRoom(Instant now);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

// The password of an "Authorization: Basic ..." header value (the user name is not checked);
// empty when the value is not Basic credentials.
std::string basicPassword(const std::string& authorization);

}  // namespace taliv::web
