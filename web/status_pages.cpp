/*
 * Renders the status page's HTML on the server as plain strings. Each page function builds a body
 * and passes it to layout, which adds the head, the navigation with the current page marked, a
 * warning when the terminal server is down, and the snapshot time in the footer. Text from the
 * journal or the network goes through text(), which makes control characters visible and then
 * escapes the result. Helpers write numbers with a decimal comma and times as "há …" spans. Two
 * builders draw inline SVG (the hourly bar chart and the 24-hour strip), with ids and data
 * attributes the scripts can find.
 */
#include "web/status_pages.h"

#include <algorithm>
#include <cstdio>

#include <httplib.h>

#include "platform/visible_text.h"

namespace taliv::web {
namespace {

// Selects which navigation link layout marks as current; badPeriodPage also uses NotFound.
enum class Page { Terminals, NotFound, Scans };

// visibleText runs before escapeHtml, so whatever it writes for a control byte is escaped too.
std::string text(const std::string& fromNetwork) {
    return escapeHtml(visibleText(fromNetwork));
}

// A time that is not known shows as "-".
std::string when(const std::optional<TimePoint>& at) {
    return at ? journal::shortLocalText(*at) : "-";
}

// A number with a decimal comma.
std::string decimal(double value, int decimals) {
    // For example, decimal(97.54, 1) prints "97.5", which becomes "97,5".
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

// title is inserted without escaping, and every caller here passes a fixed literal. extraHead goes
// into head after the stylesheet link.
std::string layout(Page current, const std::string& title, const StatusSnapshot& now,
                   const std::string& body, const std::string& extraHead = {}) {
    struct Link {
        Page page;
        const char* href;
        const char* label;
    };
    static const Link links[] = {{Page::Terminals, "/terminais", "Terminais"},
                                 {Page::NotFound, "/nao-encontrados", "Não encontrados"},
                                 {Page::Scans, "/consultas", "Consultas"}};
    // Every page gets all three links; only the one for `current` gets the class and aria-current.
    std::string nav;
    for (const Link& link : links) {
        nav += std::string("<a href=\"") + link.href + "\"" +
               (link.page == current ? " class=\"atual\" aria-current=\"page\"" : "") + ">" +
               link.label + "</a>";
    }
    std::string server;
    // The warning appears only while the terminal server is down, and the problem text follows a
    // colon only when it is not empty.
    if (!now.linkServerUp) {
        server = "<p class=\"aviso\">Servidor de terminais parado" +
                 (now.linkProblem.empty() ? std::string() : ": " + text(now.linkProblem)) + "</p>";
    }
    return "<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           title +
           " - Servidor TC506M</title><link rel=\"stylesheet\" href=\"/assets/estilo.css\">" +
           extraHead + "</head><body><header><h1>Servidor TC506M</h1><nav>" + nav +
           "</nav></header><main>" + server + "<h2>" + title + "</h2>" + body +
           "</main><footer>Atualizado em <span id=\"atualizado\">" +
           journal::shortLocalText(now.takenAt) + "</span></footer></body></html>\n";
}

// Shown in place of, or next to, what needs the journal when it could not be read.
const char* const kNoJournal =
    "<p class=\"aviso\">Diário de consultas indisponível: contagens e relatórios não podem ser "
    "lidos agora.</p>";

}  // namespace

// Replaces the five characters that are special in HTML text and in attribute values with either
// quote. Every other byte, UTF-8 included, is copied as it is, so the output is at least as long
// as the input.
std::string escapeHtml(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    for (char c : in) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Any other outcome text is returned unchanged.
std::string outcomeText(const std::string& outcome) {
    if (outcome == "found")
        return "Encontrado";
    if (outcome == "not_found")
        return "Não encontrado";
    if (outcome == "error")
        return "Erro";
    return outcome;
}

// Example: 0.975 becomes 97.5, written as "97,5 %".
std::string percentText(double share) {
    return decimal(share * 100.0, 1) + " %";
}

// A span where `from` is later than `now` shows as 0 s. Each unit is cut down, not rounded, and a
// zero remainder is left out. Example: 7500 s is 125 min and 2 h, which gives "há 2 h 5 min".
// 100000 s is 27 h, which gives "há 1 dia 3 h", with the minutes dropped. 3600 s gives "há 1 h".
std::string agoText(TimePoint from, TimePoint now) {
    const int64_t seconds =
        std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(now - from).count());
    if (seconds < 60)
        return "há " + std::to_string(seconds) + " s";
    const int64_t minutes = seconds / 60;
    if (minutes < 60)
        return "há " + std::to_string(minutes) + " min";
    const int64_t hours = minutes / 60;
    if (hours < 24) {
        return "há " + std::to_string(hours) + " h" +
               (minutes % 60 ? " " + std::to_string(minutes % 60) + " min" : std::string());
    }
    const int64_t days = hours / 24;
    return "há " + std::to_string(days) + (days == 1 ? " dia" : " dias") +
           (hours % 24 ? " " + std::to_string(hours % 24) + " h" : std::string());
}

// Since when is shown only when it is known. The connected case counts from connectedSince and the
// disconnected case from lastSeen.
std::string stateText(const TerminalLine& line, TimePoint now) {
    if (line.connected)
        return line.connectedSince ? "conectado " + agoText(*line.connectedSince, now)
                                   : "conectado";
    return line.lastSeen ? "desconectado " + agoText(*line.lastSeen, now) : "desconectado";
}

// Gives one letter per entry of `connected`, where a count above zero means true. `out` is read at
// the same index only while it is long enough, so a shorter `out` counts as not out.
std::string stripSlots(const journal::PresenceStrip& day) {
    std::string slots;
    for (std::size_t i = 0; i < day.connected.size(); ++i) {
        const bool connected = day.connected[i] > 0;
        const bool out = i < day.out.size() && day.out[i] > 0;
        slots += connected && out ? 'i' : connected ? 'c' : out ? 'f' : '-';
    }
    return slots;
}

std::string availabilityStrip(const journal::PresenceStrip& day) {
    const std::string slots = stripSlots(day);
    // The label serves as both the accessible name and the tooltip. It is built only from numbers
    // and fixed words, so it needs no escaping.
    std::string label = "Últimas 24 horas: ";
    label += day.availability ? "conectado " + percentText(*day.availability) + " do tempo"
                              : "sem registro";
    if (day.outages > 0)
        label += ", " + std::to_string(day.outages) + (day.outages == 1 ? " queda" : " quedas");
    // The viewBox is as wide as the number of slots, so each slot is one unit wide, and
    // preserveAspectRatio="none" stretches the strip to whatever width the element gets.
    std::string svg = "<svg class=\"faixa\" viewBox=\"0 0 " + std::to_string(slots.size()) +
                      " 4\" preserveAspectRatio=\"none\" role=\"img\" aria-label=\"" + label +
                      "\" data-faixa=\"" + slots + "\"><title>" + label + "</title>";
    // One rectangle for each run of slots alike.
    for (std::size_t start = 0; start < slots.size();) {
        // Example: slots "cc-f" give three rects: class f-c at x 0 with width 2, f-- at x 2 with
        // width 1, and f-f at x 3 with width 1.
        std::size_t end = start;
        while (end < slots.size() && slots[end] == slots[start])
            ++end;
        svg += "<rect class=\"f-" + std::string(1, slots[start]) + "\" x=\"" +
               std::to_string(start) + "\" width=\"" + std::to_string(end - start) +
               "\" height=\"4\"/>";
        start = end;
    }
    return svg + "</svg>";
}

// Bars are scaled against the busiest hour. `most` starts at 1, so a day of zeros divides by 1 and
// draws flat bars. Each bar is placed by h.hour and not by its index in the vector, so hours
// missing from it leave gaps.
std::string hourChart(const std::vector<HourCount>& hours) {
    constexpr int kWidth = 480;
    constexpr int kHeight = 160;
    constexpr int kBottom = 140;
    constexpr int kTop = 16;
    int64_t most = 1;
    for (const HourCount& h : hours)
        most = std::max(most, h.scans);
    // Gives 480 / 24 = 20 units per hour, and each bar is 16 wide with 2 on each side.
    const double slot = static_cast<double>(kWidth) / 24.0;
    std::string svg = "<svg class=\"grafico\" viewBox=\"0 0 " + std::to_string(kWidth) + " " +
                      std::to_string(kHeight) +
                      "\" role=\"img\" aria-label=\"Consultas por hora, hoje\" id=\"grafico\">";
    char part[256];
    for (const HourCount& h : hours) {
        // Example: with most = 40 and hour 9 at 10 scans, height = 124 × 10 / 40 = 31, x = 20 × 9
        // + 2 = 182, and y = 140 − 31 = 109.
        const double height = static_cast<double>(kBottom - kTop) * static_cast<double>(h.scans) /
                              static_cast<double>(most);
        const double x = slot * h.hour + 2;
        std::snprintf(part, sizeof part,
                      "<rect class=\"barra\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" "
                      "height=\"%.1f\"><title>%02dh: %lld consultas</title></rect>",
                      x, kBottom - height, slot - 4, height, h.hour,
                      static_cast<long long>(h.scans));
        svg += part;
        // Every hour has its count's place, empty at zero, for the page's script to fill.
        std::snprintf(part, sizeof part,
                      "<text class=\"total\" data-hora=\"%d\" x=\"%.1f\" y=\"%.1f\" "
                      "text-anchor=\"middle\">",
                      h.hour, x + (slot - 4) / 2, kBottom - height - 3);
        svg += part + (h.scans > 0 ? std::to_string(h.scans) : std::string()) + "</text>";
        // An hour label goes under every third hour (00h, 03h, …), at y = 160 − 6 = 154 below the
        // baseline.
        if (h.hour % 3 == 0) {
            std::snprintf(part, sizeof part,
                          "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%02dh</text>",
                          x + (slot - 4) / 2, kHeight - 6, h.hour);
            svg += part;
        }
    }
    return svg + "</svg>";
}

namespace {

// A terminal on the "Terminais" page: a card, one column on a phone, a grid on a wider screen.
std::string terminalCard(const TerminalLine& line, TimePoint now) {
    // The address is shown beside the name only when a name different from the address was given.
    const bool named = line.name != line.address;
    std::string card =
        "<li class=\"terminal\" data-endereco=\"" + text(line.address) +
        "\"><h3><span class=\"nome\">" + text(line.name) + "</span>" +
        (named ? " <small class=\"endereco\">" + text(line.address) + "</small>" : std::string()) +
        "</h3><p class=\"situacao " +
        (line.connected ? "conectado\">Conectado" : "desconectado\">Desconectado") +
        "</p><p class=\"ha\">" + stateText(line, now) + "</p>";
    // The strip and the 24-hour share appear only when the line has presence data.
    if (line.day) {
        card += "<div class=\"dia\">" + availabilityStrip(*line.day) +
                "<p><span>Últimas 24 h</span><b class=\"disponibilidade\">" +
                (line.day->availability ? percentText(*line.day->availability) : "-") +
                "</b></p></div>";
    }
    card += "<dl><div><dt>Consultas hoje</dt><dd class=\"consultas\">" +
            std::to_string(line.scansToday) +
            "</dd></div><div><dt>Não encontrados hoje</dt><dd class=\"nao-encontrados\">" +
            std::to_string(line.notFoundToday) +
            "</dd></div><div><dt>Último keep-alive</dt><dd class=\"keep-alive\">" +
            when(line.lastKeepAlive) + "</dd></div></dl></li>";
    return card;
}

}  // namespace

std::string terminalsPage(const StatusSnapshot& now,
                          const std::optional<std::vector<TerminalLine>>& terminals,
                          const std::optional<std::vector<HourCount>>& hours,
                          const TerminalNames& names) {
    // Without the journal the cards come from the live snapshot and the configured names, and the
    // day's counts are whatever those lines carry.
    const std::vector<TerminalLine> lines = terminals ? *terminals : liveTerminals(now, names);
    // The three summary cards get the connected count from the snapshot and the day's totals by
    // summing the cards' lines, so the totals always match the cards below.
    int64_t scans = 0;
    int64_t notFound = 0;
    for (const TerminalLine& line : lines) {
        scans += line.scansToday;
        notFound += line.notFoundToday;
    }
    std::string body = "<div class=\"resumo\"><div class=\"cartao\"><b id=\"conectados\">" +
                       std::to_string(now.connectedCount()) +
                       "</b>conectados</div><div class=\"cartao\"><b id=\"consultas-hoje\">" +
                       std::to_string(scans) +
                       "</b>consultas hoje</div><div class=\"cartao\"><b "
                       "id=\"nao-encontrados-hoje\">" +
                       std::to_string(notFound) + "</b>não encontrados hoje</div></div>";
    if (!terminals)
        body += kNoJournal;
    body += "<ul class=\"terminais\" id=\"terminais\">";
    for (const TerminalLine& line : lines)
        body += terminalCard(line, now.takenAt);
    body += "</ul>";
    // The list stays in the page even when empty, so the id "terminais" is always there.
    if (lines.empty())
        body += "<p id=\"sem-terminais\">Nenhum terminal conectado desde o início.</p>";
    // The chart is left out when the hourly counts could not be read.
    if (hours)
        body += "<h2>Consultas por hora (hoje)</h2>" + hourChart(*hours);
    body += "<script src=\"/assets/terminais.js\"></script>";
    return layout(Page::Terminals, "Terminais", now, body);
}

std::string notFoundPage(const StatusSnapshot& now, const std::string& since,
                         const journal::Period& period, const std::optional<NotFoundList>& list,
                         const TerminalNames& names) {
    // The same "desde" text is used twice: as the form's value and, encoded, in the CSV link.
    const std::string sinceAttribute = escapeHtml(since);
    // It is URL-encoded for the query first and then HTML-escaped for the href attribute. This
    // order matches how the browser reads it: HTML first, then URL.
    const std::string csv =
        "/nao-encontrados.csv?desde=" + escapeHtml(httplib::detail::encode_query_param(since));
    std::string body =
        "<form method=\"get\" action=\"/nao-encontrados\"><label for=\"desde\">Desde</label>"
        "<input id=\"desde\" name=\"desde\" value=\"" +
        sinceAttribute +
        "\" placeholder=\"7d ou AAAA-MM-DD\" size=\"16\"><button type=\"submit\">Mostrar"
        "</button><a class=\"botao\" href=\"" +
        csv +
        "\" download>Baixar CSV</a></form><p>Período: " + journal::shortLocalText(period.since) +
        " a " + journal::shortLocalText(period.until) + "</p>";
    // Without the journal the form and the period still show, so another period can be asked for.
    if (!list)
        return layout(Page::NotFound, "Não encontrados", now, body + kNoJournal);
    const std::vector<journal::NotFoundRow>& rows = list->rows;
    // `total` counts all codes in the period, while `rows` holds at most the number asked for. The
    // note shows only when rows were cut.
    if (static_cast<int64_t>(rows.size()) < list->total) {
        body += "<p id=\"limite\">Mostrando os " + std::to_string(rows.size()) +
                " códigos mais consultados de " + std::to_string(list->total) +
                "; todos estão no <a href=\"" + csv + "\" download>CSV</a>.</p>";
    }
    body +=
        "<div class=\"tabela cartoes\"><table><thead><tr><th>Código</th><th>Consultas</th>"
        "<th>Primeira</th><th>Última</th><th>Terminais</th></tr></thead><tbody>";
    for (const journal::NotFoundRow& row : rows) {
        std::string terminals;
        // Each terminal address is shown by its configured name, joined with commas.
        for (size_t i = 0; i < row.terminals.size(); ++i)
            terminals += (i ? ", " : "") + text(names.shown(row.terminals[i]));
        body += "<tr><td class=\"codigo\" data-rotulo=\"Código\">" + text(row.code) +
                "</td><td class=\"num\" data-rotulo=\"Consultas\">" + std::to_string(row.scans) +
                "</td><td data-rotulo=\"Primeira\">" + journal::shortLocalText(row.first) +
                "</td><td data-rotulo=\"Última\">" + journal::shortLocalText(row.last) +
                "</td><td data-rotulo=\"Terminais\">" + terminals + "</td></tr>";
    }
    // colspan 5 spans the table's five columns.
    if (rows.empty())
        body += "<tr><td colspan=\"5\">Nenhum código não encontrado no período.</td></tr>";
    body += "</tbody></table></div>";
    return layout(Page::NotFound, "Não encontrados", now, body);
}

// The text that could not be read is echoed back escaped. The route sets status 400 after this
// page.
std::string badPeriodPage(const StatusSnapshot& now, const std::string& since) {
    return layout(Page::NotFound, "Não encontrados", now,
                  "<p class=\"aviso\">Período inválido: \"" + text(since) +
                      "\". Use 7d (dias) ou uma data AAAA-MM-DD [HH:MM].</p>"
                      "<p><a href=\"/nao-encontrados\">Voltar</a></p>");
}

std::string scansPage(const StatusSnapshot& now,
                      const std::optional<std::vector<journal::RecentScan>>& scans,
                      const TerminalNames& names) {
    if (!scans)
        return layout(Page::Scans, "Consultas", now, kNoJournal);
    // The list comes newest first, so the front holds the highest id. It is 0 when there are no
    // scans, and goes into data-ultimo.
    const int64_t newest = scans->empty() ? 0 : scans->front().id;
    std::string body =
        "<p>As consultas mais recentes primeiro; a tabela se atualiza sozinha.</p>"
        "<div class=\"tabela cartoes\"><table><thead><tr><th>Hora</th><th>Terminal</th>"
        "<th>Código</th>"
        "<th>Resultado</th><th>Descrição</th><th>Preço</th><th>Tempo (ms)</th></tr></thead>"
        "<tbody id=\"consultas\" data-ultimo=\"" +
        std::to_string(newest) + "\">";
    for (const journal::RecentScan& scan : *scans) {
        body += "<tr><td data-rotulo=\"Hora\">" + journal::shortLocalText(scan.at) +
                "</td><td data-rotulo=\"Terminal\">" +
                (scan.terminal.empty() ? std::string("?") : text(names.shown(scan.terminal))) +
                "</td><td class=\"codigo\" data-rotulo=\"Código\">" + text(scan.code) +
                "</td><td class=\"" + escapeHtml(scan.outcome) + "\" data-rotulo=\"Resultado\">" +
                outcomeText(scan.outcome) + "</td><td data-rotulo=\"Descrição\">" +
                text(scan.text1) + "</td><td data-rotulo=\"Preço\">" + text(scan.price) +
                "</td><td class=\"num\" data-rotulo=\"Tempo (ms)\">" +
                decimal(static_cast<double>(scan.serviceMicroseconds) / 1000.0, 1) + "</td></tr>";
    }
    body += "</tbody></table></div>";
    if (scans->empty())
        body += "<p id=\"sem-consultas\">Nenhuma consulta registrada ainda.</p>";
    body += "<script src=\"/assets/consultas.js\"></script>";
    return layout(Page::Scans, "Consultas", now, body);
}

}  // namespace taliv::web
