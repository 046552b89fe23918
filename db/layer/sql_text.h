// Small text routines shared by the layer's SQL composition: no engine, no state.
#pragma once

#include <string>
#include <string_view>

namespace taliv::texto {

inline constexpr std::string_view kCrLf = "\r\n";

std::string substituirTodos(std::string texto, std::string_view de, std::string_view para);
std::string maiusculas(std::string texto);     // ASCII and accented Latin letters (UTF-8)
std::string aparar(const std::string& texto);  // leading and trailing blanks removed
bool contem(std::string_view texto, std::string_view parte);
bool comecaCom(std::string_view texto, std::string_view inicio);
std::string repetir(char c, int vezes);  // empty for 0 or fewer

// Joins the pieces of `modelo` split at every "{E}" with `expressao` between them; the operand
// is never scanned, so it may itself contain "{E}".
std::string preencher(std::string_view modelo, const std::string& expressao);

}  // namespace taliv::texto
