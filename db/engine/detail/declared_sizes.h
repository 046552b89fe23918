// Internal: a text column declared with a size (TEXT(20), VARCHAR(60), CHAR(3)) holds at most
// that many characters, as in Jet, whatever SQL writes it. Each writable connection gets
// temporary triggers (they live with the connection, nothing is stored in the file) that refuse
// a longer text with 3163 naming the column.
#pragma once

#include <cstdint>
#include <string>

namespace taliv::dao::detail {

class Connection;

// The size declared for a text column ("TEXT(20)" -> 20); 0 when none is declared.
int32_t declaredTextSize(const char* declaredType);

void installSizeRules(const Connection& connection);

// The 3163 description of a text longer than table.column's size.
std::string tooLongText(const std::string& table, const std::string& column, int32_t size);

// Around one statement that changes tables (CREATE, ALTER or DROP TABLE): the connection's size
// rules would hold a dropped column or miss a new one, so they go before the statement and are
// made again from the tables as they then stand, all in one savepoint with the statement. Made
// before the statement is prepared; done() once it ran; a statement that fails takes the
// savepoint back, the rules as they were included.
class SizeRulesRefresh {
  public:
    SizeRulesRefresh(const Connection& connection, const char* source);
    ~SizeRulesRefresh();
    SizeRulesRefresh(const SizeRulesRefresh&) = delete;
    SizeRulesRefresh& operator=(const SizeRulesRefresh&) = delete;

    void done(const char* source);

  private:
    const Connection& connection_;
    bool open_ = false;
};

}  // namespace taliv::dao::detail
