// The few Jet spellings that SQLite does not read as Jet meant them, rewritten before a statement
// is prepared: #m/d/yyyy# and #yyyy-mm-dd# date literals become ISO text literals, & becomes ||,
// a / b divides as real numbers (a *1.0/ b),
// the * and ? wildcards of a LIKE pattern become % and _, LEFT( RIGHT( ISNULL( (words SQLite
// keeps for itself) call our Jet functions, and CDBL(CVDATE(x)) - the layer's way of writing a
// date - stays a date, so it compares with the ISO dates the file stores. Text inside quotes and
// brackets is left alone; everything else passes unchanged. Not Jet: 'a' & NULL gives NULL.
#pragma once

#include <string>

namespace taliv::dao::detail {

std::string translateJetSql(const std::string& sql);

}  // namespace taliv::dao::detail
