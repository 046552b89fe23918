/*
 * Registers the read-only routes of the status server on an httplib server: HTML pages, a CSV
 * download, JSON endpoints, bundled assets and Prometheus metrics. POST, PUT, DELETE and PATCH all
 * get 405. Handlers take a fresh snapshot of the shared StatusData and pass it, with journal
 * queries, to the page, JSON and metrics renderers. The not-found CSV and the not-found JSON open
 * their own journal connection and stream the report in chunks through ChunkBuffer. Every handler
 * holds StatusData by reference, so it must outlive the server.
 */
#include "web/status_routes.h"

#include <charconv>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "journal/report_table.h"
#include "web/process_metrics.h"
#include "web/status_assets.h"
#include "web/status_json.h"
#include "web/status_metrics.h"
#include "web/status_pages.h"

namespace taliv::web {
namespace {

using httplib::Request;
using httplib::Response;

// 50 scans by default and at most 500 through /api/consultas' "limite".
constexpr int kLatestScans = 50;
constexpr int kMaxLatestScans = 500;
constexpr const char* kDefaultSince = "7d";
// The not-found page shows the most scanned codes; the CSV and the JSON have them all.
constexpr int64_t kNotFoundPageRows = 500;
constexpr std::size_t kChunkBytes = 64 * 1024;

// What is written goes out as chunks of the response, of about kChunkBytes each. A reader that
// went away fails the stream, so the writer stops.
class ChunkBuffer : public std::streambuf {
  public:
    // The whole buffer is the put area. Writes fill it, and overflow empties it into the sink when
    // full.
    explicit ChunkBuffer(httplib::DataSink& sink) : sink_(sink), buffer_(kChunkBytes) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

  protected:
    // Called when the buffer is full. It sends what the buffer holds, then puts c first in the
    // emptied buffer. Returning eof on failure makes the ostream set badbit.
    int_type overflow(int_type c) override {
        if (!send())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    // Called on flush, so whatever is left in the buffer goes out before sink.done().
    int sync() override { return send() ? 0 : -1; }

  private:
    // failed_ is sticky: after one failed write, later data is discarded, but the buffer is still
    // reset so writers can go on without overflowing. An empty buffer sends nothing but still
    // reports an earlier failure.
    bool send() {
        const auto size = static_cast<std::size_t>(pptr() - pbase());
        if (size > 0 && (failed_ || !sink_.write(pbase(), size)))
            failed_ = true;
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return !failed_;
    }

    httplib::DataSink& sink_;
    std::vector<char> buffer_;
    bool failed_ = false;
};

// Answers with a body written by `write` from the journal as the client takes it (chunked), so
// that a report of any length needs no more memory than a chunk. An error of the journal half
// way ends the response unfinished, which the client sees.
void stream(Response& response, const char* contentType,
            std::shared_ptr<journal::SqliteConnection> journal,
            std::function<void(journal::SqliteConnection&, std::ostream&)> write) {
    response.set_header("Cache-Control", "no-store");
    // The provider writes the whole report in one call and ignores the offset. The lambda holds
    // the connection's shared_ptr, so the connection lives until streaming ends. Returning false
    // leaves the response unfinished, without done().
    response.set_chunked_content_provider(contentType,
                                          [journal = std::move(journal), write = std::move(write)](
                                              std::size_t, httplib::DataSink& sink) {
                                              ChunkBuffer buffer(sink);
                                              std::ostream out(&buffer);
                                              try {
                                                  write(*journal, out);
                                                  out.flush();
                                              } catch (const std::exception&) {
                                                  return false;
                                              }
                                              // Catches a sink failure that set badbit on the
                                              // stream without throwing.
                                              if (!out)
                                                  return false;
                                              sink.done();
                                              return true;
                                          });
}

// no-store keeps browsers and proxies from showing an old status.
void html(Response& response, const std::string& page) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(page, "text/html; charset=utf-8");
}

void json(Response& response, const std::string& body) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(body, "application/json; charset=utf-8");
}

// The "desde" of a request and its period up to now; nullopt for a text that is no period.
std::optional<journal::Period> periodOf(const Request& request, const TimePoint now,
                                        std::string& since) {
    // A missing or empty "desde" means "7d". `since` is set even when parsing fails, so the error
    // page can echo it.
    since = request.has_param("desde") ? request.get_param_value("desde") : kDefaultSince;
    if (since.empty())
        since = kDefaultSince;
    const std::optional<TimePoint> start = journal::parseSince(since, now);
    if (!start)
        return std::nullopt;
    return journal::Period{*start, now};
}

// A whole number 0..max from a query parameter; nullopt when it is anything else.
std::optional<int64_t> numberParam(const Request& request, const char* name, int64_t otherwise,
                                   int64_t max) {
    if (!request.has_param(name))
        return otherwise;
    const std::string text = request.get_param_value(name);
    int64_t value = 0;
    // from_chars skips no spaces and takes no '+'. "12a" fails the end check, "-1" fails value <
    // 0, and an empty text is rejected first.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > max)
        return std::nullopt;
    return value;
}

void badRequest(Response& response, const std::string& why) {
    response.status = 400;
    response.set_content(why + "\n", "text/plain; charset=utf-8");
}

}  // namespace

void addStatusRoutes(httplib::Server& server, const StatusData& data) {
    // The same handler serves "/" and "/terminais".
    const auto terminals = [&data](const Request&, Response& response) {
        const StatusSnapshot now = data.snapshot();
        html(response, terminalsPage(now, data.terminals(now), data.scansPerHourToday(now.takenAt),
                                     data.names()));
    };
    server.Get("/", terminals);
    server.Get("/terminais", terminals);

    server.Get("/nao-encontrados", [&data](const Request& request, Response& response) {
        const StatusSnapshot now = data.snapshot();
        std::string since;
        const auto period = periodOf(request, now.takenAt, since);
        if (!period) {
            html(response, badPeriodPage(now, since));
            // The status is set after html(), which sets only the header and the content.
            response.status = 400;
            return;
        }
        // The page asks for at most kNotFoundPageRows codes, while the CSV and the JSON take them
        // all.
        html(response, notFoundPage(now, since, *period, data.notFound(*period, kNotFoundPageRows),
                                    data.names()));
    });
    server.Get("/nao-encontrados.csv", [&data](const Request& request, Response& response) {
        std::string since;
        const auto period = periodOf(request, data.snapshot().takenAt, since);
        if (!period)
            return badRequest(response, "Período inválido.");
        auto journal = data.openJournal();
        if (!journal) {
            response.status = 503;
            response.set_content("Diário de consultas indisponível.\n",
                                 "text/plain; charset=utf-8");
            return;
        }
        // As a Brazilian Excel opens it, unless ?excel=0 asks for plain RFC 4180.
        const journal::CsvStyle style =
            request.get_param_value("excel") == "0" ? journal::CsvStyle{} : journal::kExcelCsv;
        response.set_header("Content-Disposition", "attachment; filename=\"nao-encontrados.csv\"");
        journal::TerminalLabel label;
        // With no names configured, `label` stays empty and the table gets no labeller.
        if (!data.names().empty())
            label = [&data](const std::string& address) { return data.names().shown(address); };
        stream(response, "text/csv; charset=utf-8", std::move(journal),
               [period = *period, style, label](journal::SqliteConnection& c, std::ostream& out) {
                   journal::printCsv(journal::notFoundTable(c, period, {}, true, label), out,
                                     style);
               });
    });
    server.Get("/consultas", [&data](const Request&, Response& response) {
        // Shows the kLatestScans newest scans; 0 as the lower id bound takes them from the start.
        html(response, scansPage(data.snapshot(), data.latestScans(kLatestScans, 0), data.names()));
    });

    // The pattern lets only lowercase letters and dots reach findAsset, so no slash or path part
    // can. An unknown name gets 404 with an empty body.
    server.Get("/assets/([a-z.]+)", [](const Request& request, Response& response) {
        const std::optional<Asset> asset = findAsset(request.matches[1].str());
        if (!asset) {
            response.status = 404;
            return;
        }
        // Assets may be cached for five minutes, unlike the no-store pages.
        response.set_header("Cache-Control", "max-age=300");
        response.set_content(std::string(asset->content),
                             std::string(asset->contentType) + "; charset=utf-8");
    });

    server.Get("/api/terminais", [&data](const Request&, Response& response) {
        const StatusSnapshot now = data.snapshot();
        json(response, terminalsJson(now, data.terminals(now), data.names()));
    });
    server.Get("/api/consultas", [&data](const Request& request, Response& response) {
        // "depois" takes any id from 0 and defaults to 0. "limite" defaults to 50 and may be at
        // most 500. Anything else gets 400.
        const auto after = numberParam(request, "depois", 0, INT64_MAX);
        const auto limit = numberParam(request, "limite", kLatestScans, kMaxLatestScans);
        if (!after || !limit)
            return badRequest(response, "Parâmetro inválido.");
        json(response, scansJson(data.latestScans(static_cast<int>(*limit), *after), data.names()));
    });
    server.Get("/api/nao-encontrados", [&data](const Request& request, Response& response) {
        std::string since;
        const auto period = periodOf(request, data.snapshot().takenAt, since);
        if (!period)
            return badRequest(response, "Período inválido.");
        auto journal = data.openJournal();
        if (!journal) {
            std::ostringstream body;
            // With no journal, writeNotFoundJson gets a null connection, and its output is built
            // in memory and sent in one piece instead of streamed.
            writeNotFoundJson(body, *period, nullptr, data.names());
            return json(response, body.str());
        }
        stream(response, "application/json; charset=utf-8", std::move(journal),
               [period = *period, &data](journal::SqliteConnection& c, std::ostream& out) {
                   writeNotFoundJson(out, period, &c, data.names());
               });
    });
    server.Get("/api/consultas-por-hora", [&data](const Request&, Response& response) {
        json(response, hoursJson(data.scansPerHourToday(data.snapshot().takenAt)));
    });
    server.Get("/api/contadores", [&data](const Request&, Response& response) {
        json(response, countersJson(data.snapshot()));
    });
    server.Get("/metrics", [&data](const Request&, Response& response) {
        const StatusSnapshot now = data.snapshot();
        // The status metrics and the process metrics share one body, sent with the Prometheus text
        // format's content type.
        response.set_content(prometheusText(now, data.names(), data.scansLastHour(now.takenAt)) +
                                 processMetricsText(),
                             "text/plain; version=0.0.4; charset=utf-8");
    });

    // The page only reads.
    const auto notAllowed = [](const Request&, Response& response) {
        response.status = 405;
        response.set_header("Allow", "GET, HEAD");
        response.set_content("Método não permitido.\n", "text/plain; charset=utf-8");
    };
    // The catch-all patterns answer any path sent with these methods.
    server.Post(".*", notAllowed);
    server.Put(".*", notAllowed);
    server.Delete(".*", notAllowed);
    server.Patch(".*", notAllowed);
}

}  // namespace taliv::web
