// The one LinkLibrary behind the C operations of SC504.DLL (hidden from the DLL's exports; tests
// that link the library's objects use it to learn the bound port).
#pragma once

#include "link_library.h"

namespace sc504 {
LinkLibrary& programLibrary();
}
