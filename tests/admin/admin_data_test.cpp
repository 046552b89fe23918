// The pure pieces of the admin commands: the media list scan and the playlist buffer.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "admin/playlist_buffer.h"
#include "admin/media_list.h"

namespace taliv {
namespace {

using Escritas = std::vector<std::pair<std::size_t, std::string>>;

std::vector<uint8_t> Buffer(const Escritas& escritas, std::size_t tamanho = kBytesListaExaminados) {
    std::vector<uint8_t> bytes(tamanho, 0);
    for (const auto& [pos, texto] : escritas) {
        for (std::size_t i = 0; i < texto.size(); ++i)
            bytes.at(pos + i) = texto[i];
    }
    return bytes;
}

std::string Entrada(const std::string& inicio) {
    std::string e = inicio;
    e.resize(kTamanhoEntradaMidia, '\0');
    return e;
}

TEST(ListaMidiasScan, CutsTheBufferIntoEntries) {
    static const struct Caso {
        const char* nome;
        Escritas escritas;
        std::vector<std::string> linhas;
    } casos[] = {
        {"zeros only", {}, {}},
        {"one entry", {{0, "IMG1.BMP"}}, {"IMG1.BMP"}},
        {"start found after other bytes", {{0, "abc"}, {10, "SOM.WAV"}}, {"SOM.WAV"}},
        {"lower case opens nothing", {{0, "img.bmp"}}, {}},
        {"start at p+101 opens nothing", {{0, "IA"}, {101, "S"}}, {"IA"}},
        {"next start from p+102", {{0, "IA"}, {101, "S"}, {102, "IB"}}, {"IA", "IB"}},
        {"I and S inside an entry belong to it", {{0, "IMG"}, {50, "SOM"}}, {"IMG"}},
        {"entry closed at the last byte is kept", {{7898, "ILAST"}}, {"ILAST"}},
        {"entry still open at the end is dropped", {{7899, "ILAST"}}, {}},
        {"open entry after a kept one is dropped", {{0, "IA"}, {7950, "IB"}}, {"IA"}},
    };
    for (const Caso& c : casos) {
        const auto bytes = Buffer(c.escritas);
        const auto entradas = EscanearListaMidias(bytes);
        EXPECT_EQ(LinhasListaMidias(entradas), c.linhas) << c.nome;
        for (const auto& e : entradas)
            EXPECT_EQ(e.size(), kTamanhoEntradaMidia) << c.nome;
    }
}

TEST(ListaMidiasScan, KeepsZeroBytesInsideAnEntryAndShowsUpToTheFirst) {
    const auto bytes = Buffer({{0, std::string("IAB\0CD", 6)}, {100, "Z"}});
    const auto entradas = EscanearListaMidias(bytes);
    ASSERT_EQ(entradas.size(), 1u);
    EXPECT_EQ(entradas[0].substr(0, 6), std::string("IAB\0CD", 6));
    EXPECT_EQ(entradas[0][100], 'Z');  // the 101st character is still taken
    EXPECT_EQ(LinhasListaMidias(entradas), std::vector<std::string>{"IAB"});
}

TEST(ListaMidiasScan, EightThousandBytesHoldSeventyEightEntries) {
    Escritas escritas;
    for (std::size_t p = 0; p + 1 < kBytesListaExaminados; p += 102) {
        escritas.push_back({p, "I" + std::to_string(p)});
    }
    const auto entradas = EscanearListaMidias(Buffer(escritas));
    ASSERT_EQ(entradas.size(), 78u);
    EXPECT_EQ(LinhasListaMidias(entradas).back(), "I7854");
}

TEST(ListaMidiasScan, TableKeeps201EntriesAndShowsTheFirst200NonEmpty) {
    Escritas escritas;
    for (std::size_t i = 0; i < 250; ++i)
        escritas.push_back({i * 102, "S" + std::to_string(i)});
    const auto entradas = EscanearListaMidias(Buffer(escritas, 250 * 102 + 10));
    EXPECT_EQ(entradas.size(), kCapacidadeTabelaMidias);
    const auto linhas = LinhasListaMidias(entradas);
    ASSERT_EQ(linhas.size(), 200u);
    EXPECT_EQ(linhas.back(), "S199");

    const std::vector<std::string> comVazia = {Entrada("IA"), Entrada(""), Entrada("SB")};
    EXPECT_EQ(LinhasListaMidias(comVazia), (std::vector<std::string>{"IA", "SB"}));
}

std::string Bytes(const DadosPlaylist& d, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(d.bytes.data()), n);
}

bool ZerosDesde(const DadosPlaylist& d, std::size_t inicio) {
    for (std::size_t i = inicio; i < d.bytes.size(); ++i) {
        if (d.bytes[i] != 0)
            return false;
    }
    return true;
}

TEST(DadosPlaylist, CollectsLinesUpToTheFirstEmptyBox) {
    static const struct Caso {
        const char* nome;
        std::vector<std::string> caixas;
        int32_t linhas;
        std::string bytes;
    } casos[] = {
        {"first box empty", {"", "|B|1|1|", "|C|1|1|", ""}, 0, ""},
        {"gap at box 3", {"|A|1|1|", "|B|2|3|", "", "|D|1|1|"}, 2, "|A|1|1|\r\n|B|2|3|\r\n"},
        {"all four", {"1", "2", "3", "4"}, 4, "1\r\n2\r\n3\r\n4\r\n"},
        {"spaces kept", {"  | A |1|1|  ", " "}, 2, "  | A |1|1|  \r\n \r\n"},
    };
    for (const Caso& c : casos) {
        const DadosPlaylist d = MontarDadosPlaylist(c.caixas);
        EXPECT_TRUE(d.Cabe()) << c.nome;
        EXPECT_EQ(d.linhas, c.linhas) << c.nome;
        EXPECT_EQ(Bytes(d, c.bytes.size()), c.bytes) << c.nome;
        EXPECT_TRUE(ZerosDesde(d, c.bytes.size())) << c.nome;
    }
}

TEST(DadosPlaylist, RefusesTheLineThatPassesTheEndOfTheBuffer) {
    // 4000 + 2 and 3997 + 2 fill the 8001 bytes exactly; nothing more fits.
    const std::string a(4000, 'a'), b(3997, 'b');
    const DadosPlaylist cheio = MontarDadosPlaylist({a, b});
    EXPECT_TRUE(cheio.Cabe());
    EXPECT_EQ(cheio.linhas, 2);
    EXPECT_EQ(cheio.bytes[8000], 10);

    EXPECT_EQ(MontarDadosPlaylist({a, b, "x"}).linhaQueNaoCabe, 3);
    EXPECT_EQ(MontarDadosPlaylist({a, b + "b"}).linhaQueNaoCabe, 2);
    EXPECT_EQ(MontarDadosPlaylist({std::string(8000, 'z')}).linhaQueNaoCabe, 1);
    // A long line after the first empty box is never collected, so it cannot overflow.
    EXPECT_TRUE(MontarDadosPlaylist({"a", "", std::string(9000, 'z')}).Cabe());
}

}  // namespace
}  // namespace taliv
