// Reading a new password: from the terminal without echo (typed twice), or one line of standard
// input when it is not a terminal. Never from the command line.
#pragma once

#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

namespace taliv::tools {

// nullopt when the input ended or the two typings differ (the reason goes to `errors`).
std::optional<std::string> readNewPassword(std::istream& in, std::ostream& errors);
// The same, also nullopt when `problemOf` finds the password unfit ("" when it is fit); the
// reason goes to `errors`.
std::optional<std::string> readNewPassword(
    std::istream& in, std::ostream& errors,
    const std::function<std::string(const std::string&)>& problemOf);

// A password typed once after `prompt`, without echo on a terminal; one line of standard input
// otherwise. nullopt when the input ended (the reason goes to `errors`).
std::optional<std::string> readPassword(std::istream& in, std::ostream& errors,
                                        const std::string& prompt);

// Why a password cannot be stored ("" when it can): empty, longer than 20 characters (as Jet
// allowed), or holding ';' or a control character (it travels in ";pwd=..." and in the
// settings file).
std::string passwordProblem(const std::string& password);

}  // namespace taliv::tools
