// The program-wide database layer instance, shared by the console, the feature switches and the
// product lookup: created on first use with the console's host and the program's engine, kept
// for the whole run and released at shutdown (or when the start-up check refuses the database).
// Window thread only. This is the one place that holds it.
#pragma once

#include "db/layer/Camada_BaseDados.h"
#include "platform/host.h"

namespace taliv {

// The instance, created on first use; later calls return the same one (the host of the first
// call is kept).
Camada_BaseDados& BaseDadosPrograma(Host& host);
// True while the instance exists.
bool ExisteBaseDadosPrograma();
// Releases the instance, which closes its database; every failure is ignored. Safe to call when
// it does not exist.
void LiberarBaseDadosPrograma();

}  // namespace taliv
