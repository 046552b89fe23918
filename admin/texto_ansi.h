// The one place where admin texts cross between the window's UTF-8 and the Windows-1252 (ANSI)
// bytes the link library speaks: arguments going out, media names coming back.
#pragma once

#include <string>
#include <string_view>

namespace taliv {

// UTF-8 text -> Windows-1252 bytes; a character the code page lacks becomes "?".
std::string Utf8ParaAnsi(std::string_view texto);

// Windows-1252 bytes -> UTF-8 text.
std::string AnsiParaUtf8(std::string_view bytes);

}  // namespace taliv
