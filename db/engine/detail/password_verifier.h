// The file's password verifier: a libsodium Argon2id hash string (crypto_pwhash_str), never the
// password itself. The parameters are chosen so that an open costs a few milliseconds: the
// verifier guards a shared file on the store's own machine, not a network login.
#pragma once

#include <optional>
#include <string>

namespace taliv::dao::password {

std::string makeVerifier(const std::string& password);
bool matches(const std::string& verifier, const std::string& password);

// The password of a connect string (";pwd=X", key case-insensitive, up to the next ";");
// nullopt when the string carries none.
std::optional<std::string> fromConnect(const std::string& connect);

}  // namespace taliv::dao::password
