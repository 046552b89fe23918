// The status page's routes: the pages ("/" and "/terminais", "/nao-encontrados" with its CSV,
// "/consultas"), the built-in assets under /assets/, JSON under /api/ and /metrics. Only GET
// (and HEAD) reads; any other method on any path is answered 405. `data` must outlive `server`.
// Another feature adds its pages the same way: a function taking the server, called before it
// starts.
#pragma once

#include <httplib.h>

#include "web/status_data.h"

namespace taliv::web {

void addStatusRoutes(httplib::Server& server, const StatusData& data);

}  // namespace taliv::web
