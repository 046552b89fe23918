// Fixed regional number separators for a scope: the locale's come back when the object goes, also
// when an assertion ends the test early, so no later test of the executable inherits them.
#pragma once

#include <optional>

#include "platform/number_format.h"

namespace taliv::tests {

// Brazil's: decimal comma, thousands dot.
inline constexpr NumberSeparators kBrazilianSeparators{',', '.'};

class ScopedSeparators {
  public:
    explicit ScopedSeparators(NumberSeparators separators) {
        overrideRegionalSeparators(separators);
    }
    ~ScopedSeparators() { overrideRegionalSeparators(std::nullopt); }
    ScopedSeparators(const ScopedSeparators&) = delete;
    ScopedSeparators& operator=(const ScopedSeparators&) = delete;
};

}  // namespace taliv::tests
