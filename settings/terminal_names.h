// The names a store gives its terminals ([Terminais] of servidor-tc506m.ini: "192.168.0.21=
// Corredor 3"), shown by the status page, its JSON and metrics, and the journal's reports in
// place of the address. The journal, the console's window and its log keep the addresses.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace taliv {

// Longest name taken, in characters.
inline constexpr std::size_t kMaxTerminalNameLength = 40;

class TerminalNames {
  public:
    // The name given to `address`, or the address itself when it has none.
    const std::string& shown(const std::string& address) const;
    // The name given to `address`, if any.
    std::optional<std::string> nameOf(const std::string& address) const;
    // The address a name was given to (the first in address order when several share it).
    std::optional<std::string> addressOf(const std::string& name) const;

    void set(const std::string& address, const std::string& name) { names_[address] = name; }
    // Every address given a name, with its name, in address order.
    const std::map<std::string, std::string>& all() const { return names_; }
    bool empty() const { return names_.empty(); }
    std::size_t size() const { return names_.size(); }

  private:
    std::map<std::string, std::string> names_;
};

// An address as the link library writes it: four numbers 0..255, dots, no leading zeros.
bool isTerminalAddress(const std::string& text);
// Why a name cannot be shown (control characters, not UTF-8, too long); empty when it can.
std::string terminalNameProblem(const std::string& name);

}  // namespace taliv
