// Byte layouts the terminals and the console agree on; checked at compile time.
#include <cstddef>

#include "SC504.h"

static_assert(sizeof(RegistroTexto) == SC504_TEXT_RECORD_SIZE);
static_assert(offsetof(RegistroTexto, PosX) == 0);
static_assert(offsetof(RegistroTexto, PosY) == 2);
static_assert(offsetof(RegistroTexto, Texto) == 4);
static_assert(offsetof(RegistroTexto, Fonte) == 132);
static_assert(offsetof(RegistroTexto, Tamanho) == 164);
static_assert(offsetof(RegistroTexto, CorLetra) == 166);
static_assert(offsetof(RegistroTexto, CorFundo) == 168);
static_assert(SC504_TABLE_IP_OFFSET + 4 * SC504_MAX_TERMINALS + 4 == SC504_TABLE_SIZE);
