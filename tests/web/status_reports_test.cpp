// The status page's reports over a journal of a million scans, through the real server on a
// loopback port: the not-found page, its JSON and its CSV, and the terminals page's counts of
// the day, each within a bound of the process's peak resident memory (reset before each
// request), while the client counts what arrives without keeping it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "journal/journal_schema.h"
#include "journal/journal_time.h"
#include "tests/support/temp_folder.h"
#include "web/status_page.h"

namespace taliv::web {
namespace {

constexpr int64_t kScans = 1000000;
// Four scans in five are of a code of their own that was not found; the fifth was found.
constexpr int64_t kNotFoundCodes = kScans / 5 * 4;
// What one request may add to the peak: SQLite's page cache and sorter of a connection (a few
// MiB each), a chunk, a page of 500 rows, the server thread's first allocations.
constexpr int64_t kGrowthBoundKb = 48 * 1024;
constexpr const char* kJsonCode = "{\"codigo\":";

int64_t statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::strlen(field)));
    }
    return -1;
}

// Fills a journal with kScans scans, spread over the last few hours, in one statement.
void fillJournal(const std::string& path) {
    auto journal = journal::openForWriting(path, 1000);
    journal::Statement fill(
        journal->handle(),
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?2 - 1) "
        "INSERT INTO scans (at, terminal, code, outcome, text1, service_us) "
        "SELECT strftime('%Y-%m-%d %H:%M:%f', ?1, '-' || (i / 50) || ' seconds'), "
        "'10.0.0.' || (i % 8 + 1), "
        "CASE WHEN i % 5 = 0 THEN '7891000' || (i % 1000) ELSE printf('%040d', i) END, "
        "CASE WHEN i % 5 = 0 THEN 'found' ELSE 'not_found' END, 'Produto não encontrado!', "
        "i % 5000 FROM n");
    fill.bind(1, journal::utcText(std::chrono::system_clock::now())).bind(2, kScans);
    fill.run();
}

struct Received {
    int status = 0;
    int64_t bytes = 0;
    int64_t lines = 0;
    int64_t jsonCodes = 0;
    std::string start;  // the first bytes
    int64_t growthKb = 0;
};

// GETs `path`, counting the body as it comes; the growth of the peak resident size meanwhile.
Received fetch(httplib::Client& client, const std::string& path) {
    Received r;
    const int64_t before = statusKb("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const std::string marker = kJsonCode;
    std::string carried;  // the end of the last piece, where a marker may begin
    auto answer = client.Get(path, [&](const char* data, size_t length) {
        r.bytes += static_cast<int64_t>(length);
        r.lines += std::count(data, data + length, '\n');
        if (r.start.size() < 256 * 1024)
            r.start.append(data, std::min(length, 256 * 1024 - r.start.size()));
        const std::string piece = carried + std::string(data, length);
        for (size_t at = piece.find(marker); at != std::string::npos;
             at = piece.find(marker, at + 1))
            ++r.jsonCodes;
        carried = piece.substr(piece.size() - std::min(piece.size(), marker.size() - 1));
        return true;
    });
    r.growthKb = statusKb("VmHWM:") - before;
    r.status = answer ? answer->status : 0;
    return r;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(StatusReports, AMillionScansAreReportedInBoundedMemory) {
    tests::TempFolder folder("status-reports");
    const std::string path = folder.file(journal::kJournalFileName);
    fillJournal(path);

    StatusBoard board;
    InstallationSettings settings;
    settings.webPort = 0;
    StatusPage page(settings, board, path);
    std::string error;
    ASSERT_TRUE(page.server().start(error)) << error;
    httplib::Client client("127.0.0.1", page.server().port());
    client.set_read_timeout(300);

    const Received html = fetch(client, "/nao-encontrados?desde=1d");
    EXPECT_EQ(html.status, 200);
    EXPECT_NE(html.start.find("Mostrando os 500 códigos mais consultados de " +
                              std::to_string(kNotFoundCodes) +
                              "; todos estão no <a href=\"/"
                              "nao-encontrados.csv?desde=1d\" download>CSV</a>"),
              std::string::npos)
        << html.start.substr(0, 2000);
    EXPECT_EQ(count(html.start, "<td class=\"codigo\" data-rotulo=\"Código\">"), 500u);

    const Received json = fetch(client, "/api/nao-encontrados?desde=1d");
    EXPECT_EQ(json.status, 200);
    EXPECT_EQ(json.start.rfind("{\"ate\":", 0), 0u) << json.start.substr(0, 200);
    EXPECT_EQ(json.jsonCodes, kNotFoundCodes);

    const Received csv = fetch(client, "/nao-encontrados.csv?desde=1d");
    EXPECT_EQ(csv.status, 200);
    EXPECT_EQ(csv.start.rfind("\xEF\xBB\xBF"
                              "CÓDIGO;CONSULTAS;PRIMEIRA;ÚLTIMA;TERMINAIS\r\n",
                              0),
              0u)
        << "as a Brazilian Excel opens it";
    EXPECT_EQ(csv.lines, kNotFoundCodes + 1);

    // Today's counts per terminal and per hour (how many fall on today depends on the hour).
    const Received terminals = fetch(client, "/terminais");
    EXPECT_EQ(terminals.status, 200);
    EXPECT_NE(terminals.start.find("<svg class=\"grafico\""), std::string::npos)
        << "the journal was read";

#ifndef __SANITIZE_ADDRESS__  // the sanitizer holds freed memory back; the plain build checks it
    for (const auto& [what, received] : {std::pair{"page", html}, std::pair{"JSON", json},
                                         std::pair{"CSV", csv}, std::pair{"terminals", terminals}})
        EXPECT_LT(received.growthKb, kGrowthBoundKb)
            << what << ": " << received.bytes << " bytes sent, peak grew by " << received.growthKb
            << " KiB";
#endif

    // A reader that goes away after the first piece ends the stream; the next is served.
    auto cut =
        client.Get("/nao-encontrados.csv?desde=1d", [](const char*, size_t) { return false; });
    EXPECT_FALSE(cut);
    auto next = client.Get("/api/contadores");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
}

}  // namespace
}  // namespace taliv::web
