#include "admin/playlist_buffer.h"

#include <algorithm>

namespace taliv {

DadosPlaylist MontarDadosPlaylist(const std::vector<std::string>& caixasAnsi) {
    DadosPlaylist dados;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < caixasAnsi.size(); ++i) {
        const std::string& linha = caixasAnsi[i];
        if (linha.empty())
            break;
        if (linha.size() + 2 > dados.bytes.size() - pos) {
            dados.linhaQueNaoCabe = static_cast<int>(i + 1);
            return dados;
        }
        pos =
            std::copy(linha.begin(), linha.end(), dados.bytes.begin() + pos) - dados.bytes.begin();
        dados.bytes[pos++] = 13;
        dados.bytes[pos++] = 10;
        ++dados.linhas;
    }
    return dados;
}

}  // namespace taliv
