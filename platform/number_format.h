// Regional number and date texts: the separators of the process locale (LC_NUMERIC), which a
// test may override, and the Format masks the system uses ("###,##0.00", "0.00", "###,###,##0",
// "###,###,##0.000", "00", "000", "00000000"). Masks round halves away from zero, on the decimal
// value as printed (2.675 -> 2.68), not on the binary double.
#pragma once

#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/money.h"

namespace taliv {

struct NumberSeparators {
    char decimal = '.';
    char thousands = ',';
};

// Separators in force: the override when one is set, else those of the locale the environment
// selects for numbers (LC_ALL / LC_NUMERIC / LANG).
NumberSeparators regionalSeparators();
// Sets the C library's numeric locale to "C", so that every number written or read by the C and
// C++ libraries, the database engine and its drivers uses '.'; regional texts come from
// regionalSeparators() instead. Every program calls it at start (after Qt sets the locale).
void keepNumericLocaleClassic();
// Tests set fixed separators; std::nullopt goes back to the locale.
void overrideRegionalSeparators(std::optional<NumberSeparators> separators);

// Format(value, mask) for the numeric masks above.
std::string formatNumber(double value, const std::string& mask);
std::string formatMoney(Money value, const std::string& mask);
// Format(date, "NNSS"): minutes and seconds, two digits each. Other date masks are not used.
std::string formatDateMask(const DateTime& value, const std::string& mask);

// The plain text of a number (CStr): shortest round-trip digits, regional decimal separator.
std::string formatGeneralNumber(double value);
// The plain text of a date (CStr): "dd/mm/yyyy", followed by " hh:mm:ss" when there is a time.
std::string formatGeneralDate(const DateTime& value);
// Reads "dd/mm/yyyy" with an optional " hh:mm[:ss]"; nullopt when it is not such a date.
std::optional<DateTime> parseRegionalDate(const std::string& text);

}  // namespace taliv
