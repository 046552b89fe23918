// ODBC connect strings as the front end stores them ("ODBC;DRIVER=FreeTDS;SERVER=...;UID=...")
// and as the driver manager receives them. The SQL Server password is never stored in the front
// end: links keep the string without its PWD part, and the password joins it only in the text
// handed to SQLDriverConnect (driverConnectString). Keys compare case-insensitively; values may
// be braced ("PWD={a;b}") as ODBC allows.
#pragma once

#include <string>
#include <string_view>

namespace taliv::dao::odbc {

// The string without the leading "ODBC;" that marks an ODBC connect string in the front end.
std::string withoutOdbcPrefix(std::string_view connect);

// The value of a key ("DRIVER", "SERVER", ...), braces removed; empty when the key is absent.
std::string connectValue(std::string_view connect, std::string_view key);

// The same string with every PWD= (and PASSWORD=) part removed; the other parts keep their text.
std::string withoutPassword(std::string_view connect);

// True when the driver named by the string is FreeTDS.
bool isFreeTdsDriver(std::string_view connect);

// What the driver manager is given: the string without "ODBC;", with the password (when not
// empty; it replaces a PWD part the string may still carry) and, for FreeTDS, ClientCharset=UTF-8
// unless the string chooses a client charset itself, so that text arrives as UTF-8 whatever the
// server's code page. The result holds the password: never log or show it.
std::string driverConnectString(std::string_view connect, const std::string& password);

// A value written so that ';', braces and outer blanks survive ("{a;b}", "}" doubled).
std::string quotedConnectValue(const std::string& value);

}  // namespace taliv::dao::odbc
