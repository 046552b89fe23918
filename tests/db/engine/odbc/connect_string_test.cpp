/*
 * Tests the connect-string helpers. withoutPassword removes the password entry, and
 * driverConnectString drops the leading ODBC; marker, applies the supplied password and adds a
 * UTF-8 client charset for FreeTDS drivers. connectValue reads one key ignoring case and braces.
 * isFreeTdsDriver recognises the FreeTDS driver by name. utf8FromUtf16 converts UTF-16 text,
 * replacing a broken surrogate.
 */
#include "db/engine/odbc/connect_string.h"

#include <gtest/gtest.h>

#include "db/engine/odbc/utf16.h"

namespace taliv::dao::odbc {
namespace {

// Both PWD and Password count, in any case. A braced value is removed whole, even when it holds
// `;` and a doubled `}`. PWDX is a different key and stays.
TEST(ConnectString, PasswordIsRemovedWhateverItsSpelling) {
    static const struct {
        const char* stored;
        const char* expected;
    } cases[] = {
        {"ODBC;DRIVER=FreeTDS;SERVER=srv;UID=sa;PWD=segredo;DATABASE=taliv",
         "ODBC;DRIVER=FreeTDS;SERVER=srv;UID=sa;DATABASE=taliv"},
        {"ODBC;DRIVER=FreeTDS;pwd={a;b}}c};SERVER=srv", "ODBC;DRIVER=FreeTDS;SERVER=srv"},
        {"ODBC;Password=x;DRIVER=FreeTDS", "ODBC;DRIVER=FreeTDS"},
        {"ODBC;PWD=x", "ODBC;"},
        {"ODBC;DRIVER=FreeTDS;SERVER=srv", "ODBC;DRIVER=FreeTDS;SERVER=srv"},
        {"ODBC;DRIVER=FreeTDS;PWDX=keep", "ODBC;DRIVER=FreeTDS;PWDX=keep"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withoutPassword(c.stored), c.expected) << c.stored;
}

// An existing ClientCharset is kept and no second one is added. An empty password leaves a stored
// PWD alone, while a non-empty one replaces it. A password holding `;` or `}` is braced with `}`
// doubled. A driver given as a path to libtdsodbc.so also counts as FreeTDS.
TEST(ConnectString, DriverStringGetsThePasswordAndUtf8ForFreeTds) {
    static const struct {
        const char* connect;
        const char* password;
        const char* expected;
    } cases[] = {
        {"ODBC;DRIVER=FreeTDS;SERVER=srv;UID=sa", "segredo",
         "DRIVER=FreeTDS;SERVER=srv;UID=sa;PWD=segredo;ClientCharset=UTF-8"},
        {"ODBC;DRIVER={FreeTDS};SERVER=srv;ClientCharset=ISO-8859-1", "",
         "DRIVER={FreeTDS};SERVER=srv;ClientCharset=ISO-8859-1"},
        {"odbc;DRIVER=SQLite3;Database=/tmp/x.db;", "", "DRIVER=SQLite3;Database=/tmp/x.db;"},
        {"ODBC;DRIVER=SQLite3;PWD=antiga", "nova", "DRIVER=SQLite3;PWD=nova"},
        {"ODBC;DRIVER=SQLite3;PWD=antiga", "", "DRIVER=SQLite3;PWD=antiga"},
        {"ODBC;DRIVER=SQLite3", "a;b}c", "DRIVER=SQLite3;PWD={a;b}}c}"},
        {"ODBC;DRIVER=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so;SERVER=s", "",
         "DRIVER=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so;SERVER=s;ClientCharset=UTF-8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(driverConnectString(c.connect, c.password), c.expected) << c.connect;
}

TEST(ConnectString, ValuesAreFoundCaseBlindAndUnbraced) {
    const char* connect =
        "ODBC;DRIVER={FreeTDS};server=srv\\inst;UID=sa;PWD={x;y}}};DATABASE=taliv";
    EXPECT_EQ(connectValue(connect, "DRIVER"), "FreeTDS");
    EXPECT_EQ(connectValue(connect, "SERVER"), "srv\\inst");
    // In "{x;y}}}" the doubled `}}` is one literal brace and the last `}` closes the value, giving
    // x;y}.
    EXPECT_EQ(connectValue(connect, "pwd"), "x;y}");
    EXPECT_EQ(connectValue(connect, "DATABASE"), "taliv");
    // A key that is not present yields an empty string.
    EXPECT_EQ(connectValue(connect, "PORT"), "");
    EXPECT_TRUE(isFreeTdsDriver(connect));
    EXPECT_FALSE(isFreeTdsDriver("ODBC;DRIVER=SQLite3"));
}

TEST(Utf16, ConvertsToUtf8IncludingSurrogatesAndReplacesBrokenOnes) {
    EXPECT_EQ(utf8FromUtf16(u"Açúcar € 10"), "Açúcar € 10");
    EXPECT_EQ(utf8FromUtf16(u"\U0001F600"), "\xF0\x9F\x98\x80");
    std::u16string broken = u"a";
    // 0xD800 is a high surrogate with no low surrogate after it, so it becomes U+FFFD, whose UTF-8
    // bytes are EF BF BD.
    broken += static_cast<char16_t>(0xD800);
    broken += u'b';
    EXPECT_EQ(utf8FromUtf16(broken),
              "a\xEF\xBF\xBD"
              "b");
}

}  // namespace
}  // namespace taliv::dao::odbc
