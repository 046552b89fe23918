/*
 * Implements password verifiers, the cached password check, the per-address guess limiter and
 * Basic credential parsing with libsodium. A verifier is an Argon2id string from
 * crypto_pwhash_str. PasswordCheck verifies against it under one mutex and, under another,
 * remembers passwords that passed as BLAKE2b digests keyed with a random key. GuessLimiter keeps
 * one Entry per address in a map guarded by its own mutex; entries are created by failures and
 * erased by success or staleness. The server calls lockedFor, then basicPassword and accepts, then
 * succeeded or failed.
 */
#include "web/web_password.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace taliv::web {
namespace {

// Argon2id, interactive preset: about a tenth of a second and 64 MiB per check, paid once per
// password per run of the console.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
// The longest Authorization header value that is decoded; a longer one yields no password.
constexpr std::size_t kMaxCredentials = 1024;

// sodium_init returns 1 when libsodium is already initialised, so calling this before each use is
// harmless; only a negative result is an error.
void ensureSodium() {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

std::string makePasswordVerifier(const std::string& password) {
    ensureSodium();
    // crypto_pwhash_str writes a NUL-terminated string that fits in crypto_pwhash_STRBYTES, so the
    // conversion to std::string stops at its end.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), kOpsLimit, kMemLimit) != 0)
        throw std::runtime_error("out of memory while hashing the password");
    return out;
}

PasswordCheck::PasswordCheck(std::string verifier) : verifier_(std::move(verifier)) {
    ensureSodium();
    // A fresh random key for each PasswordCheck makes the remembered digests meaningless outside
    // this object.
    randombytes_buf(key_.data(), key_.size());
}

PasswordCheck::Digest PasswordCheck::digestOf(const std::string& password) const {
    Digest digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                       key_.data(), key_.size());
    return digest;
}

bool PasswordCheck::accepts(const std::string& password) {
    if (!required())
        return true;
    const Digest digest = digestOf(password);
    {
        std::lock_guard lock(acceptedMutex_);
        bool known = false;
        // Compares against every remembered digest without stopping at a match.
        for (const Digest& accepted : accepted_)
            known |= sodium_memcmp(accepted.data(), digest.data(), digest.size()) == 0;
        if (known)
            return true;
    }
    {
        // Only one Argon2 verification runs at a time. acceptedMutex_ is not held here, so
        // remembered passwords are still recognised in the meantime.
        std::lock_guard lock(slowCheck_);
        if (crypto_pwhash_str_verify(verifier_.c_str(), password.data(), password.size()) != 0)
            return false;
    }
    std::lock_guard lock(acceptedMutex_);
    // Keeps at most kRememberedPasswords digests and drops the oldest: with 8 remembered, a ninth
    // pushes out the first.
    if (accepted_.size() == kRememberedPasswords)
        accepted_.erase(accepted_.begin());
    accepted_.push_back(digest);
    return true;
}

std::chrono::seconds GuessLimiter::lockedFor(const std::string& address, Instant now) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(address);
    if (it == entries_.end() || now >= it->second.lockedUntil)
        return std::chrono::seconds(0);
    // Rounded up, so a lock with 0.2 s left reports 1 s and never 0.
    return std::chrono::ceil<std::chrono::seconds>(it->second.lockedUntil - now);
}

std::optional<std::chrono::seconds> GuessLimiter::failed(const std::string& address, Instant now) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(address);
    // An entry that has been quiet for kForgetAfter starts over as if new, with its failures and
    // window count reset.
    if (it != entries_.end() && now - it->second.quietSince() >= kForgetAfter) {
        entries_.erase(it);
        it = entries_.end();
    }
    if (it == entries_.end()) {
        if (entries_.size() >= kTrackedAddresses)
            makeRoom(now);
        it = entries_.emplace(address, Entry{}).first;
    }
    Entry& entry = it->second;
    // A check already under way when the window opened.
    if (now < entry.lockedUntil)
        return std::nullopt;
    entry.lastFailure = now;
    // The kFreeGuesses-th failure in a row opens a window, and the failure count restarts from 0
    // for the next one.
    if (++entry.failures < kFreeGuesses)
        return std::nullopt;
    entry.failures = 0;
    // Doubles with each window: windows 0 to 5 give 60, 120, 240, 480, 960 and 1920 s. From the
    // seventh on, the shift stays at 6, and its 3840 s is capped to 3600.
    const auto window =
        std::min(kFirstLockout * (1 << std::min(entry.windows, 6)), kLongestLockout);
    ++entry.windows;
    entry.lockedUntil = now + window;
    return window;
}

void GuessLimiter::succeeded(const std::string& address) {
    std::lock_guard lock(mutex_);
    entries_.erase(address);
}

std::size_t GuessLimiter::trackedAddresses() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void GuessLimiter::makeRoom(Instant now) {
    std::erase_if(entries_,
                  [&](const auto& item) { return now - item.second.quietSince() >= kForgetAfter; });
    if (entries_.size() < kTrackedAddresses)
        return;
    // Evicts the entry with the earliest quietSince, which is the one quiet for longest.
    const auto quietest = std::min_element(
        entries_.begin(), entries_.end(),
        [](const auto& a, const auto& b) { return a.second.quietSince() < b.second.quietSince(); });
    entries_.erase(quietest);
}

std::string basicPassword(const std::string& authorization) {
    constexpr std::string_view kScheme = "Basic ";
    // Requires the "Basic " prefix with something after it, and at most kMaxCredentials characters
    // in all.
    if (authorization.size() <= kScheme.size() || authorization.size() > kMaxCredentials ||
        authorization.compare(0, kScheme.size(), kScheme) != 0)
        return {};
    const std::string encoded = authorization.substr(kScheme.size());
    // Base64 decodes to fewer bytes than its text, so encoded.size() gives room enough; spaces in
    // the text are ignored.
    std::string decoded(encoded.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(),
                          encoded.data(), encoded.size(), " ", &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return {};
    decoded.resize(length);
    const std::size_t colon = decoded.find(':');
    // Splits at the first colon, so the password may contain colons: "user:pa:ss" gives "pa:ss". A
    // value with no colon gives an empty password.
    return colon == std::string::npos ? std::string{} : decoded.substr(colon + 1);
}

}  // namespace taliv::web
