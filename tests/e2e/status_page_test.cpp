// The status page of the servidor-tc506m process, through a real HTTP client (and a real browser
// when chromium is installed), while real tc506m-terminal processes scan: pages, JSON and metrics
// after known scans, the password on an address beyond the loopback, and hostile requests
// answered 4xx while the terminals go on being answered.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "headless_browser.h"
#include "tests/support/child_process.h"
#include "tests/support/installed_console.h"
#include "tests/support/wait.h"

namespace taliv {
namespace {

namespace fs = std::filesystem;
using tests::builtProgram;
using tests::ChildProcess;
using tests::waitUntil;
using namespace std::chrono_literals;

// A plain substring test; an empty `part` always matches, because find of an empty string returns
// 0.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The card of one terminal on the "Terminais" page; empty when it has none.
std::string cardOf(const std::string& page, const std::string& address) {
    const auto start = page.find("<li class=\"terminal\" data-endereco=\"" + address + "\"");
    if (start == std::string::npos)
        return {};
    // A card without a closing </li> runs to the end of the page; a found one stops just before
    // "</li>", so the closing tag is never part of the result.
    const auto end = page.find("</li>", start);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The whole output of a terminal that scanned one code the store lacks, compared byte for byte in
// expectTerminalsAnswered.
const char* const kNotFoundAnswer =
    "CLEAR 271\n"
    "TEXT x=65 y=100 font=Vera.ttf size=26 fg=260 bg=271 text=Produto não encontrado!\n";

// Holds the console process, a terminal that must outlive the helper that started it, the
// console's log as read so far, and the port the status page listens on (0 while unknown).
class StatusPage : public tests::InstalledConsoleTest {
  protected:
    StatusPage() : InstalledConsoleTest("status-page") {}

    // Starts the console; waits until the terminals are served and the log has a line holding
    // `pageLine` (the page's address, or why it is not served).
    void startConsole(const std::string& pageLine) {
        // log_ receives the console's output up to the awaited line; anything it prints later is
        // read only by tests that call takeOutput themselves.
        console_ = startServingConsole(log_, pageLine);
        std::smatch found;
        if (std::regex_search(log_, found, std::regex("Página de status: http://[^:]+:([0-9]+)/")))
            webPort_ = std::stoi(found[1]);
    }

    // A terminal from `address` scanning `codes`; it ends after `answers` answers (0: it stays).
    std::unique_ptr<ChildProcess> terminal(const std::string& address,
                                           const std::vector<std::string>& codes, int answers,
                                           std::vector<std::string> args = {}) {
        // The bind option goes after any extra options the caller passed, such as --linger-ms.
        args.insert(args.end(), {"--bind", address});
        return startTerminal(codes, answers, args);
    }

    httplib::Client client() {
        httplib::Client http("127.0.0.1", webPort_);
        // These overloads take seconds, so a hung request fails after 10 s to connect or 20 s to
        // read.
        http.set_connection_timeout(10);
        http.set_read_timeout(20);
        return http;
    }

    // A request that gets no answer, or a status other than 200, adds a non-fatal failure and
    // yields an empty body. Callers polling in waitUntil then see no match and keep polling
    // instead of aborting.
    std::string get(const std::string& path) {
        auto answer = client().Get(path);
        EXPECT_TRUE(answer) << path;
        EXPECT_EQ(answer ? answer->status : 0, 200) << path;
        return answer ? answer->body : std::string();
    }

    // A terminal scans one unknown code and is answered: the console still serves.
    void expectTerminalsAnswered(const std::string& address) {
        // answers = 1 makes the terminal exit after its single reply, so exit status 0 and the
        // exact output together prove the console answered.
        auto late = terminal(address, {"424242"}, 1);
        EXPECT_EQ(late->waitExit(), 0) << late->takeErrors();
        EXPECT_EQ(late->takeOutput(), kNotFoundAnswer);
    }

    // The store's names, one of them markup and one refused; 127.0.0.3 stays, 127.0.0.2 scans
    // an unknown code, leaves and comes back (the terminal that came back is returned).
    std::unique_ptr<ChildProcess> namedTerminalThatLeftAndCameBack() {
        // The demo data is needed because the helper's scan of "999" must be journaled for the
        // outage checks that follow.
        EXPECT_EQ(talivDb({"demo"}).status, 0);
        // Porta=0 leaves the choice of port to the system; the chosen port is read back from the
        // log. The \x01 in the last name is the control character the refusal message in the log
        // names.
        writeSettings(
            "[Web]\nPorta=0\n[Terminais]\n127.0.0.2=Corredor 3\n"
            "127.0.0.3=<script>alert(1)</script>\n127.0.0.9=Caixa\x01\n");
        startConsole("Página de status: http://127.0.0.1:");
        EXPECT_GT(webPort_, 0) << log_;
        // Kept in a member rather than a local so this terminal stays connected after the helper
        // returns.
        staying_ = terminal("127.0.0.3", {}, 0);
        // Listed by the roster, its scan journaled, then gone.
        auto leaving = terminal("127.0.0.2", {"999"}, 0, {"--linger-ms", "120000"});
        // Both the connection and the journaled scan must show before the terminal is killed.
        // Otherwise the card could lack the scan, or the departure could come before the console
        // ever saw it connected.
        EXPECT_TRUE(waitUntil([&] {
            const auto shown = terminalJson("127.0.0.2");
            return shown.value("conectado", false) && shown.value("consultasHoje", 0) == 1;
        }));
        leaving->terminate();
        leaving->waitExit();
        // The default true makes a missing entry count as still connected, so this wait ends only
        // once the entry is present and says disconnected.
        EXPECT_TRUE(waitUntil([&] { return !terminalJson("127.0.0.2").value("conectado", true); }));
        auto back = terminal("127.0.0.2", {}, 0);
        nlohmann::json shown;
        // The returning terminal must be connected and its 24 h strip string must hold an 'f' or
        // an 'i'. The browser test checks the same on the drawn strip's data-faixa.
        EXPECT_TRUE(waitUntil([&] {
            shown = terminalJson("127.0.0.2");
            return shown.value("conectado", false) &&
                   shown.value("faixa24h", "").find_first_of("fi") != std::string::npos;
        })) << shown;
        return back;
    }

    // One terminal of /api/terminais; an empty object when it is not there.
    nlohmann::json terminalJson(const std::string& address) {
        // Parsing without exceptions turns an empty or broken body into a discarded value. That
        // value is not an object, so the empty object is returned instead of a throw inside a wait
        // loop.
        const auto all = nlohmann::json::parse(get("/api/terminais"), nullptr, false);
        if (all.is_object() && all.contains("terminais")) {
            for (const auto& t : all["terminais"]) {
                if (t.value("endereco", "") == address)
                    return t;
            }
        }
        return nlohmann::json::object();
    }

    // The console process; it is started by startConsole.
    std::unique_ptr<ChildProcess> console_;
    std::unique_ptr<ChildProcess> staying_;
    // Console output read so far: the start-up lines, plus whatever a test appends from
    // takeOutput.
    std::string log_;
    int webPort_ = 0;
};

TEST_F(StatusPage, PagesJsonAndMetricsShowTheScansOfRunningTerminals) {
    ASSERT_EQ(talivDb({"demo"}).status, 0);
    writeSettings("[Web]\nPorta=0\n");
    startConsole("Página de status: http://127.0.0.1:");
    ASSERT_GT(webPort_, 0) << log_;

    auto staying = terminal("127.0.0.3", {}, 0);
    // "1001" is found in the demo data; "999<b>" is not, and its markup shows whether each page
    // escapes codes that came from the network.
    auto scanning = terminal("127.0.0.2", {"1001", "999<b>", "999<b>"}, 3);
    ASSERT_EQ(scanning->waitExit(), 0) << scanning->takeErrors();

    std::string metrics;
    ASSERT_TRUE(waitUntil([&] {
        metrics = get("/metrics");
        return contains(metrics, "taliv_scans_total{outcome=\"not_found\"} 2") &&
               contains(metrics, "taliv_terminals_connected 1");
    })) << metrics;
    // The histogram's +Inf bucket and its count both equal 3, one observation per scan whatever
    // its outcome.
    for (const char* line :
         {"taliv_scans_total{outcome=\"found\"} 1", "taliv_scans_total{outcome=\"error\"} 0",
          "taliv_scan_service_seconds_bucket{le=\"+Inf\"} 3", "taliv_scan_service_seconds_count 3",
          "taliv_terminal_server_up 1", "taliv_replies_dropped_total 0",
          "taliv_journal_records_dropped_total 0", "# TYPE taliv_scan_service_seconds histogram"})
        EXPECT_TRUE(contains(metrics, line)) << line << "\n" << metrics;
    // The trailing newline makes this reject only a value of exactly zero.
    EXPECT_FALSE(contains(metrics, "taliv_keepalives_sent_total 0\n")) << metrics;

    // The journal's writer commits every quarter second: wait for the page to count the scans.
    std::string terminals;
    ASSERT_TRUE(waitUntil([&] {
        terminals = get("/terminais");
        const std::string card = cardOf(terminals, "127.0.0.2");
        return contains(card, "<dd class=\"consultas\">3</dd>") &&
               contains(card, "<dd class=\"nao-encontrados\">2</dd>");
    })) << terminals;
    EXPECT_TRUE(contains(cardOf(terminals, "127.0.0.2"), "class=\"situacao desconectado\">"))
        << terminals;
    EXPECT_TRUE(contains(cardOf(terminals, "127.0.0.3"), "class=\"situacao conectado\">"))
        << terminals;
    EXPECT_TRUE(contains(terminals, "<svg class=\"grafico\"")) << terminals;
    // Any absolute URL in the page fails this, whatever it points at.
    EXPECT_FALSE(contains(terminals, "http://") || contains(terminals, "https://"))
        << "the page fetches nothing from outside";

    const std::string notFound = get("/nao-encontrados?desde=1d");
    EXPECT_TRUE(contains(notFound, "999&lt;b&gt;")) << notFound;
    EXPECT_FALSE(contains(notFound, "999<b>")) << "codes from the network are escaped";
    EXPECT_FALSE(contains(notFound, "Mostrando os")) << "every code shown: no limit to tell";
    // As a Brazilian Excel opens it; plain RFC 4180 when asked.
    const std::string csv = get("/nao-encontrados.csv");
    // The first line, newline included: a UTF-8 byte order mark, semicolons and CRLF. With no
    // newline at all, npos + 1 wraps to 0 and the comparison sees an empty string.
    EXPECT_EQ(csv.substr(0, csv.find('\n') + 1),
              "\xEF\xBB\xBF"
              "CÓDIGO;CONSULTAS;PRIMEIRA;ÚLTIMA;TERMINAIS\r\n");
    // CSV carries the raw code with no HTML escaping, and the unknown code counts 2 scans.
    EXPECT_TRUE(contains(csv, "999<b>;2;")) << csv;
    const std::string plain = get("/nao-encontrados.csv?excel=0");
    EXPECT_EQ(plain.substr(0, plain.find('\n') + 1),
              "CÓDIGO,CONSULTAS,PRIMEIRA,ÚLTIMA,TERMINAIS\r\n");
    EXPECT_TRUE(contains(plain, "999<b>,2,")) << plain;
    // The same day's window as JSON, where the code also appears raw.
    const auto codes = nlohmann::json::parse(get("/api/nao-encontrados?desde=1d"));
    EXPECT_EQ(codes["diario"], true);
    ASSERT_EQ(codes["codigos"].size(), 1u) << codes;
    EXPECT_EQ(codes["codigos"][0]["codigo"], "999<b>");
    EXPECT_EQ(codes["codigos"][0]["consultas"], 2);
    EXPECT_EQ(codes["codigos"][0]["terminais"], nlohmann::json::array({"127.0.0.2"}));

    EXPECT_TRUE(contains(get("/consultas"), "ARROZ TIPO 1 5KG"));
    const auto scans = nlohmann::json::parse(get("/api/consultas"));
    // Newest first: [0] is the last "999<b>" scan and [2] is the first scan, "1001", which was
    // found.
    ASSERT_EQ(scans["consultas"].size(), 3u) << scans;
    EXPECT_EQ(scans["consultas"][0]["codigo"], "999<b>");
    EXPECT_EQ(scans["consultas"][0]["terminal"], "127.0.0.2");
    EXPECT_EQ(scans["consultas"][2]["resultado"], "found");
    // Asking for scans after the newest id must return none, so depois excludes the id it is
    // given.
    const int64_t newest = scans["consultas"][0]["id"];
    EXPECT_TRUE(
        nlohmann::json::parse(get("/api/consultas?depois=" + std::to_string(newest)))["consultas"]
            .empty());
    const auto live = nlohmann::json::parse(get("/api/terminais"));
    EXPECT_EQ(live["conectados"], 1);
    // Summed over every hour returned, the hourly counts must account for all three scans.
    const auto hours = nlohmann::json::parse(get("/api/consultas-por-hora"));
    int64_t perHour = 0;
    for (const auto& hour : hours["horas"])
        perHour += hour["consultas"].get<int64_t>();
    EXPECT_EQ(perHour, 3);
    // The stylesheet is served from /assets and holds at least one media query.
    EXPECT_TRUE(contains(get("/assets/estilo.css"), "@media"));
}

// A terminal sending a hundred unknown codes of its own: every scan is answered and counted, the
// journal records thirty new codes a minute of it (sixty when the scans straddle two minutes),
// and the log says so.
TEST_F(StatusPage, AFloodOfUnknownCodesIsCountedInFullAndJournaledAtABoundedRate) {
    // Fresh data from "init"; each of the codes below is expected to count as not found.
    ASSERT_EQ(talivDb({"init"}).status, 0);
    writeSettings("[Web]\nPorta=0\n");
    startConsole("Página de status: http://127.0.0.1:");
    ASSERT_GT(webPort_, 0) << log_;

    std::vector<std::string> codes;
    // Codes X0 to X99, all distinct, so each scan is a new unknown code.
    for (int i = 0; i < 100; ++i)
        codes.push_back("X" + std::to_string(i));
    auto flooding = terminal("127.0.0.2", codes, 100);
    ASSERT_EQ(flooding->waitExit(), 0) << flooding->takeErrors();

    // The counter sees every one of the 100 scans, even though the journal keeps only some of
    // them.
    EXPECT_TRUE(contains(get("/metrics"), "taliv_scans_total{outcome=\"not_found\"} 100"));
    // startConsole stopped reading at the page line, so each poll appends the console's newer
    // output to log_ before searching it.
    ASSERT_TRUE(waitUntil([&] {
        log_ += console_->takeOutput();
        return contains(log_,
                        "Diário de consultas: o terminal 127.0.0.2 enviou mais de 30 "
                        "códigos não encontrados diferentes em um minuto");
    })) << log_;
    const auto journaled = nlohmann::json::parse(get("/api/nao-encontrados?desde=1d"));
    // 30 when every scan falls within one minute, up to 60 when the scans straddle two minutes.
    EXPECT_GE(journaled["codigos"].size(), 30u) << journaled;
    EXPECT_LE(journaled["codigos"].size(), 60u) << journaled;
    // Another address is still answered after the flood from 127.0.0.2.
    expectTerminalsAnswered("127.0.0.3");
}

TEST_F(StatusPage, HostileRequestsAreAnswered4xxAndTheTerminalsStillServed) {
    ASSERT_EQ(talivDb({"init"}).status, 0);
    writeSettings("[Web]\nPorta=0\n");
    startConsole("Página de status: http://127.0.0.1:");
    ASSERT_GT(webPort_, 0) << log_;

    // One hostile request per case, each with the status it must be answered with.
    struct Case {
        const char* what;
        std::function<httplib::Result(httplib::Client&)> request;
        int status;
    };
    // 64 KiB, beyond the limits the cases below expect the server to enforce on the path, the
    // header and the body.
    const std::string huge(64 * 1024, 'a');
    // A path climbing out of /assets toward the database file must be a plain 404, like any
    // unknown path.
    const Case cases[] = {
        {"unknown path", [](auto& c) { return c.Get("/etc/passwd"); }, 404},
        {"climbing path", [](auto& c) { return c.Get("/assets/../../TALIV.MDB"); }, 404},
        {"unknown asset", [](auto& c) { return c.Get("/assets/nada.js"); }, 404},
        {"write method", [](auto& c) { return c.Post("/metrics", "x", "text/plain"); }, 405},
        {"delete", [](auto& c) { return c.Delete("/consultas"); }, 405},
        {"bad number", [](auto& c) { return c.Get("/api/consultas?depois=abc"); }, 400},
        {"too many scans", [](auto& c) { return c.Get("/api/consultas?limite=100000"); }, 400},
        {"bad period", [](auto& c) { return c.Get("/nao-encontrados?desde=ontem"); }, 400},
        {"bad period csv", [](auto& c) { return c.Get("/nao-encontrados.csv?desde=0d"); }, 400},
        {"huge path", [&](auto& c) { return c.Get("/" + huge); }, 414},
        {"huge header",
         [&](auto& c) {
             // A 64 KiB header value is refused as a whole with 431.
             return c.Get("/metrics", httplib::Headers{{"X-Grande", huge}});
         },
         431},
        {"header line past 8 KiB",
         [&](auto& c) {
             // A 9000-byte header line, just past 8 KiB (8192), is refused with 400 rather than
             // 431.
             return c.Get("/metrics", httplib::Headers{{"X-Grande", huge.substr(0, 9000)}});
         },
         400},
        {"huge body", [&](auto& c) { return c.Post("/metrics", huge, "text/plain"); }, 413},
        {"huge GET body",
         [&](auto& c) {
             // The client's Get takes no body, so the request is built by hand and sent as is.
             httplib::Request request;
             request.method = "GET";
             request.path = "/metrics";
             request.body = huge;
             request.set_header("Content-Type", "text/plain");
             return c.send(request);
         },
         413},
    };
    // A fresh client for each case, so a connection the server closes after an error cannot affect
    // the next case.
    for (const Case& c : cases) {
        auto http = client();
        auto answer = c.request(http);
        // A dropped connection counts as a failure of its case; the loop still goes on to the
        // remaining cases.
        if (!answer) {
            ADD_FAILURE() << c.what << ": no answer (" << httplib::to_string(answer.error()) << ")";
            continue;
        }
        EXPECT_EQ(answer->status, c.status) << c.what;
    }
    // After every hostile request a terminal is still answered.
    expectTerminalsAnswered("127.0.0.2");
    // The count is 1 because only that one scan counts; the hostile requests add nothing.
    EXPECT_TRUE(contains(get("/metrics"), "taliv_scans_total{outcome=\"not_found\"} 1"));
}

// httplib::Server's defaults include SO_REUSEPORT, which lets the console bind the port beside it
// unless it refuses; the console must not listen there.
TEST_F(StatusPage, APortAlreadyListenedOnIsToldAndTheTerminalsStillServed) {
    // Another server on the port, with cpp-httplib's default options (SO_REUSEPORT among them):
    // the console must not listen beside it.
    httplib::Server other;
    // The system picks a free port and this server keeps it held for the rest of the test; that
    // same port is then written into the settings.
    const int port = other.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    ASSERT_EQ(talivDb({"init"}).status, 0);
    writeSettings("[Web]\nPorta=" + std::to_string(port) + "\n");
    // The whole logged line, which says the page could not be served and the terminals are still
    // answered.
    startConsole("Página de status: não foi possível escutar em 127.0.0.1 porta " +
                 std::to_string(port) +
                 " (endereço inválido ou porta em uso); os terminais continuam sendo atendidos.");
    EXPECT_EQ(webPort_, 0);
    expectTerminalsAnswered("127.0.0.2");
}

TEST_F(StatusPage, AnAddressBeyondTheLoopbackWithoutAPasswordIsRefused) {
    ASSERT_EQ(talivDb({"init"}).status, 0);
    // Any address other than the loopback needs a password; with none set, the console logs the
    // refusal and serves no page.
    writeSettings("[Web]\nEndereco=0.0.0.0\nPorta=0\n");
    startConsole("exige uma senha");
    EXPECT_EQ(webPort_, 0);
    expectTerminalsAnswered("127.0.0.2");
}

TEST_F(StatusPage, ThePasswordSetByTheToolOpensThePageAndAWrongOneIsRefused) {
    ASSERT_EQ(talivDb({"init"}).status, 0);
    // A comment and another section the tool must keep as they are when it writes the password.
    writeSettings(
        "; a comment the tool keeps\n[Instalacao]\nPrecoBalcao=1\n[Web]\nEndereco=0.0.0.0\n"
        "Porta=0\n");
    // A password given as an argument is refused even when stdin holds it too.
    EXPECT_NE(talivDb({"web-passwd", "segredo-da-loja"}, "segredo-da-loja\n").status, 0)
        << "never from the command line";
    // The password comes only from stdin, ended by a newline.
    ASSERT_EQ(talivDb({"web-passwd"}, "segredo-da-loja\n").status, 0);
    const std::string ini = tests::readFile(folder_ / "servidor-tc506m.ini");
    // Only an argon2id hash is stored, never the plain text.
    EXPECT_FALSE(contains(ini, "segredo-da-loja")) << ini;
    EXPECT_TRUE(contains(ini, "; a comment the tool keeps\n[Instalacao]\nPrecoBalcao=1\n")) << ini;
    EXPECT_TRUE(contains(ini, "Senha=$argon2id$")) << ini;

    // The page listens on every address, yet the client still reaches it through 127.0.0.1.
    startConsole("Página de status: http://0.0.0.0:");
    ASSERT_GT(webPort_, 0) << log_;
    struct Case {
        const char* what;
        std::optional<std::string> password;
        int status;
    };
    // A password differing only in the case of its last letter, an empty password, and no
    // credentials at all must each get 401. The right password succeeds on two requests in a row.
    const Case cases[] = {{"no credentials", std::nullopt, 401},
                          {"wrong password", "segredo-da-lojA", 401},
                          {"empty password", "", 401},
                          {"right password", "segredo-da-loja", 200},
                          {"right password again", "segredo-da-loja", 200}};
    for (const Case& c : cases) {
        auto http = client();
        if (c.password)
            http.set_basic_auth("gerente", c.password->c_str());
        auto answer = http.Get("/metrics");
        ASSERT_TRUE(answer) << c.what;
        EXPECT_EQ(answer->status, c.status) << c.what;
        // Each 401 must carry WWW-Authenticate so a browser asks for the password.
        if (c.status == 401) {
            EXPECT_TRUE(answer->has_header("WWW-Authenticate")) << c.what;
        }
    }
    expectTerminalsAnswered("127.0.0.2");
}

// [Terminais] names on the pages, the JSON, the metrics and the CSV, escaped for each; the outage
// of a terminal that left and came back in its availability; a refused name told in the log.
TEST_F(StatusPage, TerminalsAreShownByTheirNamesWithTheirOutages) {
    auto back = namedTerminalThatLeftAndCameBack();
    EXPECT_TRUE(contains(log_,
                         "servidor-tc506m.ini: [Terminais] 127.0.0.9=\"Caixa\\x01\" recusado (tem "
                         "caracteres de controle); vale o endereço."))
        << log_;

    const nlohmann::json aisle = terminalJson("127.0.0.2");
    EXPECT_EQ(aisle["nome"], "Corredor 3") << aisle;
    // One outage, from the one departure in the helper.
    EXPECT_EQ(aisle["quedas24h"], 1) << aisle;
    // rfind at position 0 is a prefix test: the text starts with "conectado há ".
    EXPECT_EQ(aisle["situacao"].get<std::string>().rfind("conectado há ", 0), 0u) << aisle;
    // Comma as the decimal mark, one decimal, then a space and a percent sign, as in "99,8 %".
    EXPECT_TRUE(std::regex_match(aisle["disponibilidade24hTexto"].get<std::string>(),
                                 std::regex(R"([0-9]{1,3},[0-9] %)")))
        << aisle;
    // The outage keeps availability below 100.
    EXPECT_LT(aisle["disponibilidade24h"].get<double>(), 100.0) << aisle;
    // The JSON carries the name raw; escaping it is left to the HTML pages.
    EXPECT_EQ(terminalJson("127.0.0.3")["nome"], "<script>alert(1)</script>");
    EXPECT_EQ(terminalJson("127.0.0.3")["situacao"].get<std::string>().rfind("conectado há", 0),
              0u);

    const std::string page = get("/terminais");
    const std::string card = cardOf(page, "127.0.0.2");
    EXPECT_TRUE(contains(card,
                         "<span class=\"nome\">Corredor 3</span> <small "
                         "class=\"endereco\">127.0.0.2</small>"))
        << card;
    EXPECT_TRUE(contains(card, "<svg class=\"faixa\"")) << card;
    EXPECT_TRUE(contains(card, "1 queda")) << card;
    EXPECT_TRUE(contains(page, "<span class=\"nome\">&lt;script&gt;alert(1)&lt;/script&gt;"))
        << page;
    // The markup name must only ever appear escaped.
    EXPECT_FALSE(contains(page, "<script>alert")) << page;
    EXPECT_FALSE(contains(page, "http-equiv=\"refresh\"")) << "updates come through fetch";
    EXPECT_FALSE(contains(page, "user-scalable") || contains(page, "maximum-scale"))
        << "zoom allowed";

    const auto scans = nlohmann::json::parse(get("/api/consultas"));
    ASSERT_EQ(scans["consultas"].size(), 1u) << scans;
    EXPECT_EQ(scans["consultas"][0]["terminal"], "127.0.0.2");
    EXPECT_EQ(scans["consultas"][0]["nomeTerminal"], "Corredor 3");
    const auto codes = nlohmann::json::parse(get("/api/nao-encontrados?desde=1d"));
    EXPECT_EQ(codes["codigos"][0]["terminais"], nlohmann::json::array({"127.0.0.2"}));
    EXPECT_EQ(codes["codigos"][0]["nomesTerminais"], nlohmann::json::array({"Corredor 3"}));
    EXPECT_TRUE(contains(get("/consultas"), "data-rotulo=\"Terminal\">Corredor 3</td>"));
    EXPECT_TRUE(contains(get("/nao-encontrados?desde=1d"), "data-rotulo=\"Terminais\">Corredor 3"));
    EXPECT_TRUE(contains(get("/nao-encontrados.csv?excel=0"), ",Corredor 3\r\n"));

    const std::string metrics = get("/metrics");
    // Label values keep the name as written: the Prometheus text format escapes only backslashes,
    // double quotes and newlines. The single scan of the hour was not found, so the ratio is
    // 1.0000.
    for (const char* line :
         {"taliv_terminal_up{terminal=\"Corredor 3\",address=\"127.0.0.2\"} 1\n",
          "taliv_terminal_up{terminal=\"<script>alert(1)</script>\",address=\"127.0.0.3\"} 1\n",
          "taliv_terminal_last_seen_timestamp_seconds{terminal=\"Corredor "
          "3\",address=\"127.0.0.2\"} ",
          "taliv_build_info{version=\"", "taliv_journal_hour_scans 1\n",
          "taliv_journal_hour_not_found_ratio 1.0000\n", "process_start_time_seconds ",
          "process_cpu_seconds_total ", "process_resident_memory_bytes ",
          "process_virtual_memory_bytes ", "process_open_fds ", "process_max_fds "})
        EXPECT_TRUE(contains(metrics, line)) << line << "\n" << metrics;
}

// promtool, Prometheus' own checker, finds the live metrics clean (names, types, help, units).
TEST_F(StatusPage, PromtoolFindsTheLiveMetricsClean) {
    const fs::path promtool = "/usr/bin/promtool";
    if (!fs::exists(promtool))
        GTEST_SKIP() << "promtool is not installed (scripts/bootstrap installs Debian's "
                        "prometheus): no check";
    auto back = namedTerminalThatLeftAndCameBack();
    const std::string metrics = get("/metrics");
    // The live metrics go in on promtool's stdin.
    const auto check = tests::runProgram(promtool, {"check", "metrics"}, {}, metrics);
    EXPECT_EQ(check.status, 0) << check.out << check.err << "\n" << metrics;
    // Any output at all, even a lint warning alone, fails the check.
    EXPECT_EQ(check.out + check.err, "") << metrics;
}

// The pages in a real browser as wide as a phone and as a desktop: nothing scrolls sideways, the
// names are shown as text, the strip is drawn for the terminal that left and came back, the chart
// takes at most a third of a desktop's height, and the terminals page takes a new terminal in
// through its script, without reloading.
TEST_F(StatusPage, ThePagesFitAPhoneAndADesktopAndFollowTheTerminals) {
    if (tests::HeadlessBrowser::program().empty())
        GTEST_SKIP() << "chromium is not installed (scripts/bootstrap installs it)";
    auto back = namedTerminalThatLeftAndCameBack();
    const std::string base = "http://127.0.0.1:" + std::to_string(webPort_);
    // evaluate yields an optional, so a missing answer counts as not yet loaded.
    const auto loaded = [](tests::HeadlessBrowser& browser) {
        return waitUntil(
            [&] { return browser.evaluate("document.readyState").value_or("") == "complete"; });
    };
    struct Screen {
        int width;
        int height;
    };
    // A 390×844 phone and a 1280×800 desktop; the last argument of emulateScreen is true only for
    // the phone width.
    for (const Screen screen : {Screen{390, 844}, Screen{1280, 800}}) {
        const std::string size = std::to_string(screen.width) + " px";
        for (const char* path : {"/terminais", "/nao-encontrados?desde=1d", "/consultas"}) {
            tests::HeadlessBrowser browser(base + path, screen.width, screen.height);
            ASSERT_TRUE(browser.ready()) << browser.problem();
            ASSERT_TRUE(browser.emulateScreen(screen.width, screen.height, screen.width < 500));
            ASSERT_TRUE(loaded(browser)) << path;
            EXPECT_EQ(browser.evaluate("window.innerWidth"), std::to_string(screen.width));
            // evaluate returns the JavaScript value as text, hence the string "false".
            EXPECT_EQ(browser.evaluate("document.documentElement.scrollWidth > "
                                       "document.documentElement.clientWidth"),
                      "false")
                << path << " at " << size << " scrolls sideways";
            // Nor does any part of it (a table scrolling inside its box, a cut text).
            EXPECT_EQ(browser.evaluate("Array.from(document.querySelectorAll('body *')).filter("
                                       "e => e.getBoundingClientRect().right > innerWidth + 0.5)"
                                       ".map(e => e.tagName + '.' + e.className).join(' ')"),
                      "")
                << path << " at " << size;
        }
        tests::HeadlessBrowser browser(base + "/terminais", screen.width, screen.height);
        ASSERT_TRUE(browser.ready()) << browser.problem();
        ASSERT_TRUE(browser.emulateScreen(screen.width, screen.height, screen.width < 500));
        ASSERT_TRUE(loaded(browser));
        const auto card = [](const char* address, const char* part) {
            return std::string("document.querySelector('[data-endereco=\"") + address + "\"] " +
                   part + "')";
        };
        EXPECT_EQ(browser.evaluate(card("127.0.0.2", ".nome") + ".textContent"), "Corredor 3");
        EXPECT_EQ(browser.evaluate(card("127.0.0.3", ".nome") + ".textContent"),
                  "<script>alert(1)</script>");
        // Exactly one script element, the page's own: the markup name did not add another.
        EXPECT_EQ(browser.evaluate("document.querySelectorAll('script').length"), "1")
            << "the name stayed text";
        // The drawn strip carries the same 'f' or 'i' the helper waited for in the JSON.
        EXPECT_NE(browser.evaluate(card("127.0.0.2", "svg.faixa") + ".getAttribute('data-faixa')")
                      .value_or("")
                      .find_first_of("fi"),
                  std::string::npos);
        EXPECT_EQ(browser.evaluate(card("127.0.0.2", "svg.faixa") +
                                   ".getBoundingClientRect().width > 100"),
                  "true")
            << size;
        // The chart takes at most a third of the window's height at both sizes.
        EXPECT_EQ(browser.evaluate("document.getElementById('grafico').getBoundingClientRect()"
                                   ".height <= window.innerHeight / 3"),
                  "true")
            << size;
        // Only at phone width, so that one new terminal arrives in the whole test.
        if (screen.width == 390) {
            // A mark the page would lose with a reload.
            browser.evaluate("window.semRecarga = 1");
            // No scans and no answer limit, so it stays connected until the test ends.
            auto arriving = terminal("127.0.0.4", {}, 0);
            EXPECT_TRUE(waitUntil(
                [&] {
                    return browser.evaluate(card("127.0.0.4", ".ha") + ".textContent")
                               .value_or("")
                               .rfind("conectado há", 0) == 0;
                },
                40s));
            EXPECT_EQ(browser.evaluate("window.semRecarga"), "1");
            EXPECT_EQ(browser.evaluate("document.getElementById('conectados').textContent"), "3");
        }
    }
}

// Headless chromium, run as a real browser against the page: the rendered document.
std::string renderedPage(const fs::path& chromium, const fs::path& profile,
                         const std::string& url) {
    // The virtual time budget lets the page's scripts run before --dump-dom prints the resulting
    // document. The profile folder lives in the test's own folder.
    const auto run =
        tests::runProgram(chromium, {"--headless", "--no-sandbox", "--disable-gpu",
                                     "--no-first-run", "--user-data-dir=" + profile.string(),
                                     "--virtual-time-budget=3000", "--dump-dom", url});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

TEST_F(StatusPage, ABrowserShowsTheTerminalsAndTheCodesNotFoundWhileTheyScan) {
    const fs::path chromium = "/usr/bin/chromium";
    if (!fs::exists(chromium))
        GTEST_SKIP()
            << "chromium is not installed (scripts/bootstrap installs it): no browser test";
    ASSERT_EQ(talivDb({"demo"}).status, 0);
    writeSettings("[Web]\nPorta=0\n");
    startConsole("Página de status: http://127.0.0.1:");
    ASSERT_GT(webPort_, 0) << log_;

    auto staying = terminal("127.0.0.3", {}, 0);
    // One known code, two unknown ones, then 40 more scans of the known code.
    std::vector<std::string> codes = {"1001", "55501", "55502"};
    for (int i = 0; i < 40; ++i)
        codes.push_back("1001");
    // It stays connected after its scans, while the browser loads the pages.
    auto scanning = terminal("127.0.0.2", codes, 0, {"--linger-ms", "120000"});
    // Waits until the last unknown code is listed and both terminals are connected.
    ASSERT_TRUE(waitUntil([&] {
        return contains(get("/nao-encontrados"), "55502") &&
               contains(get("/metrics"), "taliv_terminals_connected 2");
    }));

    const std::string base = "http://127.0.0.1:" + std::to_string(webPort_);
    // The same profile serves all three page loads.
    const fs::path profile = folder_ / "chromium-profile";
    const std::string terminals = renderedPage(chromium, profile, base + "/terminais");
    EXPECT_TRUE(contains(cardOf(terminals, "127.0.0.2"), "class=\"situacao conectado\">"))
        << terminals;
    EXPECT_TRUE(contains(cardOf(terminals, "127.0.0.3"), "class=\"situacao conectado\">"))
        << terminals;
    const std::string notFound = renderedPage(chromium, profile, base + "/nao-encontrados");
    // Cells as the page renders them in the browser, each labelled through data-rotulo.
    EXPECT_TRUE(contains(notFound, "<td class=\"codigo\" data-rotulo=\"Código\">55501</td>"))
        << notFound;
    EXPECT_TRUE(contains(notFound, "<td class=\"codigo\" data-rotulo=\"Código\">55502</td>"))
        << notFound;
    const std::string scans = renderedPage(chromium, profile, base + "/consultas");
    EXPECT_TRUE(contains(scans, "ARROZ TIPO 1 5KG")) << scans;
}

}  // namespace
}  // namespace taliv
