// Internal: what the engine shares with every object it made - the error collection of the last
// failure, the recorded options, the transport factory and what the SQL functions read - and the
// one way errors are raised.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "db/engine/detail/jet_functions.h"
#include "db/engine/errors.h"
#include "db/engine/pass_through.h"
#include "platform/variant.h"

namespace taliv::dao::detail {

struct EngineState {
    ErrorCollection errors;
    std::map<int32_t, Variant> options;
    TransportFactory transportFactory;
    SqlEnvironment sql;

    // Replaces the error collection with one entry and raises it as a RuntimeError.
    [[noreturn]] void raise(int32_t number, std::string description, std::string source);
    // Replaces the collection with these entries and raises the last one.
    [[noreturn]] void raise(std::vector<ErrorEntry> entries);
};

}  // namespace taliv::dao::detail
