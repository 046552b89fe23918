// The shape of a read: a SELECT (already in SQLite's spelling) whose text and number literals in
// its WHERE clauses - a subquery's WHERE inside them included - are replaced by numbered
// parameters, so that every scan of one kind shares one prepared statement. Literals elsewhere
// (the select list, FROM and ON, ORDER BY / GROUP BY / HAVING / LIMIT, a subquery outside a
// WHERE) stay in the text: there they can name a column or a position, or give a column its name.
// Only plain decimal integers of up to 18 digits and quoted texts are taken; real numbers, larger
// or hexadecimal ones and anything else stay literal. Any text the scan does not clearly
// understand (comments, placeholders of the caller, ';', unbalanced brackets, a statement that
// does not begin with SELECT) has no shape: it is prepared as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace taliv::dao::detail {

struct ReadShape {
    std::string text;  // the SELECT with ?1, ?2, ... where the literals were
    std::vector<std::variant<std::string, int64_t>> values;  // for ?1, ?2, ...
};

std::optional<ReadShape> readShapeOf(const std::string& sql);

}  // namespace taliv::dao::detail
