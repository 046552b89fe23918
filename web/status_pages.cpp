#include "web/status_pages.h"

#include <algorithm>
#include <cstdio>

#include <httplib.h>

#include "platform/visible_text.h"

namespace taliv::web {
namespace {

enum class Page { Terminals, NotFound, Scans };

std::string text(const std::string& fromNetwork) {
    return escapeHtml(visibleText(fromNetwork));
}

std::string when(const std::optional<TimePoint>& at) {
    return at ? journal::localText(*at) : "-";
}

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
    std::string nav;
    for (const Link& link : links) {
        nav += std::string("<a href=\"") + link.href + "\"" +
               (link.page == current ? " class=\"atual\" aria-current=\"page\"" : "") + ">" +
               link.label + "</a>";
    }
    std::string server;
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
           "</main><footer>Atualizado em " + journal::localText(now.takenAt) +
           "</footer></body></html>\n";
}

const char* const kNoJournal =
    "<p class=\"aviso\">Diário de consultas indisponível: contagens e relatórios não podem ser "
    "lidos agora.</p>";

}  // namespace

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

std::string outcomeText(const std::string& outcome) {
    if (outcome == "found")
        return "Encontrado";
    if (outcome == "not_found")
        return "Não encontrado";
    if (outcome == "error")
        return "Erro";
    return outcome;
}

std::string hourChart(const std::vector<HourCount>& hours) {
    constexpr int kWidth = 480;
    constexpr int kHeight = 160;
    constexpr int kBottom = 140;
    constexpr int kTop = 16;
    int64_t most = 1;
    for (const HourCount& h : hours)
        most = std::max(most, h.scans);
    const double slot = static_cast<double>(kWidth) / 24.0;
    std::string svg = "<svg class=\"grafico\" viewBox=\"0 0 " + std::to_string(kWidth) + " " +
                      std::to_string(kHeight) +
                      "\" role=\"img\" aria-label=\"Consultas por hora, hoje\">";
    char part[256];
    for (const HourCount& h : hours) {
        const double height = static_cast<double>(kBottom - kTop) * static_cast<double>(h.scans) /
                              static_cast<double>(most);
        const double x = slot * h.hour + 2;
        std::snprintf(part, sizeof part,
                      "<rect class=\"barra\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" "
                      "height=\"%.1f\"><title>%02dh: %lld consultas</title></rect>",
                      x, kBottom - height, slot - 4, height, h.hour,
                      static_cast<long long>(h.scans));
        svg += part;
        if (h.scans > 0) {
            std::snprintf(
                part, sizeof part, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%lld</text>",
                x + (slot - 4) / 2, kBottom - height - 3, static_cast<long long>(h.scans));
            svg += part;
        }
        if (h.hour % 3 == 0) {
            std::snprintf(part, sizeof part,
                          "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%02dh</text>",
                          x + (slot - 4) / 2, kHeight - 6, h.hour);
            svg += part;
        }
    }
    return svg + "</svg>";
}

std::string terminalsPage(const StatusSnapshot& now,
                          const std::optional<std::vector<TerminalLine>>& terminals,
                          const std::optional<std::vector<HourCount>>& hours) {
    const std::vector<TerminalLine> lines = terminals ? *terminals : liveTerminals(now);
    int64_t scans = 0;
    int64_t notFound = 0;
    for (const TerminalLine& line : lines) {
        scans += line.scansToday;
        notFound += line.notFoundToday;
    }
    std::string body = "<div class=\"resumo\"><div class=\"cartao\"><b id=\"conectados\">" +
                       std::to_string(now.connectedCount()) +
                       "</b>conectados</div><div class=\"cartao\"><b>" + std::to_string(scans) +
                       "</b>consultas hoje</div><div class=\"cartao\"><b>" +
                       std::to_string(notFound) + "</b>não encontrados hoje</div></div>";
    if (!terminals)
        body += kNoJournal;
    body +=
        "<div class=\"tabela\"><table><thead><tr><th>Endereço</th><th>Situação</th>"
        "<th>Conectado desde</th><th>Último keep-alive</th><th>Consultas hoje</th>"
        "<th>Não encontrados hoje</th></tr></thead><tbody>";
    for (const TerminalLine& line : lines) {
        body += "<tr><td>" + text(line.address) + "</td><td class=\"" +
                (line.connected ? "conectado\">Conectado" : "desconectado\">Desconectado") +
                "</td><td>" + when(line.connectedSince) + "</td><td>" + when(line.lastKeepAlive) +
                "</td><td class=\"num\">" + std::to_string(line.scansToday) +
                "</td><td class=\"num\">" + std::to_string(line.notFoundToday) + "</td></tr>";
    }
    if (lines.empty())
        body += "<tr><td colspan=\"6\">Nenhum terminal conectado desde o início.</td></tr>";
    body += "</tbody></table></div>";
    if (hours)
        body += "<h2>Consultas por hora (hoje)</h2>" + hourChart(*hours);
    return layout(Page::Terminals, "Terminais", now, body,
                  "<meta http-equiv=\"refresh\" content=\"10\">");
}

std::string notFoundPage(const StatusSnapshot& now, const std::string& since,
                         const journal::Period& period, const std::optional<NotFoundList>& list) {
    const std::string sinceAttribute = escapeHtml(since);
    const std::string csv =
        "/nao-encontrados.csv?desde=" + escapeHtml(httplib::detail::encode_query_param(since));
    std::string body =
        "<form method=\"get\" action=\"/nao-encontrados\"><label for=\"desde\">Desde</label>"
        "<input id=\"desde\" name=\"desde\" value=\"" +
        sinceAttribute +
        "\" placeholder=\"7d ou AAAA-MM-DD\" size=\"16\"><button type=\"submit\">Mostrar"
        "</button><a class=\"botao\" href=\"" +
        csv + "\" download>Baixar CSV</a></form><p>Período: " + journal::localText(period.since) +
        " a " + journal::localText(period.until) + "</p>";
    if (!list)
        return layout(Page::NotFound, "Não encontrados", now, body + kNoJournal);
    const std::vector<journal::NotFoundRow>& rows = list->rows;
    if (static_cast<int64_t>(rows.size()) < list->total) {
        body += "<p id=\"limite\">Mostrando os " + std::to_string(rows.size()) +
                " códigos mais consultados de " + std::to_string(list->total) +
                "; todos estão no <a href=\"" + csv + "\" download>CSV</a>.</p>";
    }
    body +=
        "<div class=\"tabela\"><table><thead><tr><th>Código</th><th>Consultas</th>"
        "<th>Primeira</th><th>Última</th><th>Terminais</th></tr></thead><tbody>";
    for (const journal::NotFoundRow& row : rows) {
        std::string terminals;
        for (size_t i = 0; i < row.terminals.size(); ++i)
            terminals += (i ? ", " : "") + text(row.terminals[i]);
        body += "<tr><td class=\"codigo\">" + text(row.code) + "</td><td class=\"num\">" +
                std::to_string(row.scans) + "</td><td>" + journal::localText(row.first) +
                "</td><td>" + journal::localText(row.last) + "</td><td>" + terminals + "</td></tr>";
    }
    if (rows.empty())
        body += "<tr><td colspan=\"5\">Nenhum código não encontrado no período.</td></tr>";
    body += "</tbody></table></div>";
    return layout(Page::NotFound, "Não encontrados", now, body);
}

std::string badPeriodPage(const StatusSnapshot& now, const std::string& since) {
    return layout(Page::NotFound, "Não encontrados", now,
                  "<p class=\"aviso\">Período inválido: \"" + text(since) +
                      "\". Use 7d (dias) ou uma data AAAA-MM-DD [HH:MM].</p>"
                      "<p><a href=\"/nao-encontrados\">Voltar</a></p>");
}

std::string scansPage(const StatusSnapshot& now,
                      const std::optional<std::vector<journal::RecentScan>>& scans) {
    if (!scans)
        return layout(Page::Scans, "Consultas", now, kNoJournal);
    const int64_t newest = scans->empty() ? 0 : scans->front().id;
    std::string body =
        "<p>As consultas mais recentes primeiro; a tabela se atualiza sozinha.</p>"
        "<div class=\"tabela\"><table><thead><tr><th>Hora</th><th>Terminal</th><th>Código</th>"
        "<th>Resultado</th><th>Descrição</th><th>Preço</th><th>Tempo (ms)</th></tr></thead>"
        "<tbody id=\"consultas\" data-ultimo=\"" +
        std::to_string(newest) + "\">";
    char milliseconds[32];
    for (const journal::RecentScan& scan : *scans) {
        std::snprintf(milliseconds, sizeof milliseconds, "%.1f",
                      static_cast<double>(scan.serviceMicroseconds) / 1000.0);
        body += "<tr><td>" + journal::localText(scan.at) + "</td><td>" +
                (scan.terminal.empty() ? std::string("?") : text(scan.terminal)) +
                "</td><td class=\"codigo\">" + text(scan.code) + "</td><td class=\"" +
                escapeHtml(scan.outcome) + "\">" + outcomeText(scan.outcome) + "</td><td>" +
                text(scan.text1) + "</td><td>" + text(scan.price) + "</td><td class=\"num\">" +
                milliseconds + "</td></tr>";
    }
    body += "</tbody></table></div>";
    if (scans->empty())
        body += "<p id=\"sem-consultas\">Nenhuma consulta registrada ainda.</p>";
    body += "<script src=\"/assets/consultas.js\"></script>";
    return layout(Page::Scans, "Consultas", now, body);
}

}  // namespace taliv::web
