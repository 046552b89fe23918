// Which terminals the roster listed at its last tick, so that each tick's list turns into the
// arrivals and departures the journal records. Window thread.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "journal/journal.h"

namespace taliv::journal {

class PresenceTracker {
  public:
    using Change = std::pair<std::string, PresenceEvent>;

    // The addresses listed now (any order, repeats ignored) -> departures of those no longer
    // listed, then arrivals of the new ones, each in address order.
    std::vector<Change> update(const std::vector<std::string>& listed);

  private:
    std::set<std::string> present_;
};

}  // namespace taliv::journal
