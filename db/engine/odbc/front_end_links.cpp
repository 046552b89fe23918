/*
 * Switches a front-end database's tables between local tables and ODBC links to a server. Linking
 * first plans: it skips tables kept under the kept-local prefix and links to other kinds of file,
 * and asks serverColumns for each remaining name. If any table is missing on the server, nothing
 * changes. Otherwise, in one transaction, each ODBC link is recreated and each local table is
 * moved under the prefix and replaced by a link of the same name. Unlinking deletes the ODBC links
 * and renames the matching kept copies back.
 */
#include "db/engine/odbc/front_end_links.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "db/engine/constants.h"
#include "db/engine/odbc/connect_string.h"
#include "platform/text.h"
#include "platform/transaction.h"

namespace taliv::dao::odbc {
namespace {

bool isKeptLocalTable(const std::string& name) {
    return startsWithIgnoreCase(name, kKeptLocalTablePrefix);
}

bool isOdbcLink(const TableDef& table) {
    return startsWithIgnoreCase(table.Connect(), "ODBC;");
}

std::string bracketed(const std::string& name) {
    return "[" + name + "]";
}

void renameTable(Database& database, const std::string& from, const std::string& to) {
    database.Execute("ALTER TABLE " + bracketed(from) + " RENAME TO " + bracketed(to),
                     dbFailOnError);
}

}  // namespace

LinkOutcome linkFrontEnd(Database& database, const std::string& connect,
                         const ServerColumns& serverColumns) {
    // Links store the string without its password.
    const std::string stored = withoutPassword(connect);
    struct Planned {
        std::string name;
        bool isLink;
        std::vector<std::string> fields;
    };
    std::vector<Planned> plan;
    LinkOutcome outcome;
    for (const auto& name : database.TableDefNames()) {
        if (isKeptLocalTable(name))
            continue;
        TableDef table = database.TableDefs(name);
        if (table.IsLink() && !isOdbcLink(table))
            continue;  // a link to another kind of file stays as it is
        // An empty column list means the server has no such table.
        std::vector<std::string> fields = serverColumns(name);
        if (fields.empty())
            outcome.missingOnServer.push_back(name);
        else
            plan.push_back({table.Name(), table.IsLink(), std::move(fields)});
    }
    // One missing table stops everything before any change: linked stays empty and every missing
    // name is reported.
    if (!outcome.missingOnServer.empty())
        return outcome;

    // The commit comes only after every table has been handled.
    Transaction transaction(database);
    for (const auto& table : plan) {
        // An existing ODBC link is recreated so it takes the new connect string. A local table is
        // kept under the prefixed name, so unlinking can restore it.
        if (table.isLink)
            database.DeleteTableLink(table.name);
        else
            renameTable(database, table.name, kKeptLocalTablePrefix + table.name);
        // The link's local and remote names are the same.
        database.CreateTableLink(table.name, stored, table.name, table.fields);
        outcome.linked.push_back(table.name);
    }
    transaction.commit();
    return outcome;
}

UnlinkOutcome unlinkFrontEnd(Database& database) {
    UnlinkOutcome outcome;
    std::vector<std::string> names = database.TableDefNames();
    // Matches the prefix followed by exactly this name, ignoring case: for "Orders" it finds
    // "<prefix>ORDERS" but not "<prefix>Orders2", which the length check rejects.
    auto kept = [&names](const std::string& name) -> std::optional<std::string> {
        for (const auto& candidate : names) {
            if (isKeptLocalTable(candidate) &&
                startsWithIgnoreCase(candidate.substr(std::string(kKeptLocalTablePrefix).size()),
                                     name) &&
                candidate.size() == std::string(kKeptLocalTablePrefix).size() + name.size())
                return candidate;
        }
        return std::nullopt;
    };
    Transaction transaction(database);
    for (const auto& name : names) {
        if (isKeptLocalTable(name))
            continue;
        TableDef table = database.TableDefs(name);
        if (!isOdbcLink(table))
            continue;
        database.DeleteTableLink(table.Name());
        // Without a kept copy the table ends up neither linked nor local, and is reported in
        // withoutTable.
        if (auto local = kept(table.Name())) {
            renameTable(database, *local, table.Name());
            outcome.restored.push_back(table.Name());
        } else {
            outcome.withoutTable.push_back(table.Name());
        }
    }
    transaction.commit();
    return outcome;
}

}  // namespace taliv::dao::odbc
