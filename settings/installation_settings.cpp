/*
 * Reads and rewrites the installation's INI settings file. parse turns the text into sections of
 * lines that keep their raw text, and settingsIn reads each known key through SettingsReader. That
 * reader keeps the struct's default and records a message in `problems` when a value is refused.
 * The save functions read the current file again, change only their own keys with set, and write
 * everything back through replaceFile. Comments, unknown keys and other sections therefore stay
 * where they were.
 */
#include "settings/installation_settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/no_follow.h"
#include "platform/replace_file.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace taliv {
namespace {

// The file as sections of lines, so that a rewrite keeps what it does not know (other keys,
// comments) in place.
struct IniLine {
    std::string key;    // empty for a comment or a blank line
    std::string value;  // all after '=', trimmed
    std::string bare;   // the value without a comment after it
    // The line as read; set clears it so that writeSections rebuilds the line from key and value.
    std::string raw;
};
// The first section has an empty name and holds the lines before any header; its header is never
// written.
struct IniSection {
    std::string name;
    std::vector<IniLine> lines;
};

// A value's text before the comment that may follow it: from the first ';' or '#' after a blank,
// as the documentation writes the settings ("Porta=7580   ; the default").
std::string_view withoutComment(std::string_view text) {
    // Starts at 1, so a value that begins with ';' or '#' is kept. "7580   ; the default" gives
    // "7580   ", which the caller trims to "7580".
    for (size_t i = 1; i < text.size(); ++i) {
        if ((text[i] == ';' || text[i] == '#') && (text[i - 1] == ' ' || text[i - 1] == '\t'))
            return text.substr(0, i);
    }
    return text;
}

[[noreturn]] void fileError(const std::string& what, const std::string& path,
                            const std::string& why = {}) {
    // The message names the action and the path, never a value read from the file.
    throw RuntimeError(err::kPathFileAccess,
                       "Não foi possível " + what + " o arquivo de configuração '" + path + "'" +
                           (why.empty() ? "." : ": " + why),
                       "InstallationSettings");
}

std::vector<IniSection> parse(std::istream& in) {
    std::vector<IniSection> sections(1);  // lines before the first section
    std::string line;
    while (std::getline(in, line)) {
        // Drops the '\r' of CRLF lines, so a rewritten file has plain LF endings.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string t(trimmed(line));
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            sections.push_back(
                {std::string(trimmed(std::string_view(t).substr(1, t.size() - 2))), {}});
            continue;
        }
        size_t equals = t.find('=');
        // Comments, blank lines and lines without '=' keep only their raw text. Lookups skip them,
        // and a rewrite writes them back unchanged.
        if (t.empty() || t[0] == ';' || t[0] == '#' || equals == std::string::npos) {
            sections.back().lines.push_back({"", "", "", line});
            continue;
        }
        // Splits at the first '=', so "Senha=a=b" has the value "a=b".
        const std::string_view value = std::string_view(t).substr(equals + 1);
        sections.back().lines.push_back(
            {std::string(trimmed(std::string_view(t).substr(0, equals))),
             std::string(trimmed(value)), std::string(trimmed(withoutComment(value))), line});
    }
    return sections;
}

const IniLine* findLine(const std::vector<IniSection>& sections, const std::string& section,
                        const std::string& key) {
    // Every section of that name is searched in file order, and the first line with the key wins.
    for (const auto& s : sections) {
        if (!equalsIgnoreCase(s.name, section))
            continue;
        for (const auto& line : s.lines) {
            if (!line.key.empty() && equalsIgnoreCase(line.key, key))
                return &line;
        }
    }
    return nullptr;
}

// A setting's value; a comment after it is left out.
const std::string* find(const std::vector<IniSection>& sections, const std::string& section,
                        const std::string& key) {
    const IniLine* line = findLine(sections, section, key);
    return line ? &line->bare : nullptr;
}

// A password's value, whole: a password may hold " #" (taliv-db passwd lets it).
const std::string* findPassword(const std::vector<IniSection>& sections, const std::string& section,
                                const std::string& key) {
    const IniLine* line = findLine(sections, section, key);
    return line ? &line->value : nullptr;
}

void set(std::vector<IniSection>& sections, const std::string& section, const std::string& key,
         const std::string& value) {
    // Only the first section of that name is updated or extended. When no such section exists, a
    // new one is added at the end of the file. A rewritten line loses any comment it had after its
    // value.
    for (auto& s : sections) {
        if (!equalsIgnoreCase(s.name, section))
            continue;
        for (auto& line : s.lines) {
            if (!line.key.empty() && equalsIgnoreCase(line.key, key)) {
                line.value = line.bare = value;
                line.raw.clear();
                return;
            }
        }
        s.lines.push_back({key, value, value, ""});
        return;
    }
    sections.push_back({section, {{key, value, value, ""}}});
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    // Items are trimmed and empty ones dropped: " a, ,b" gives {"a","b"}.
    while (std::getline(in, item, ',')) {
        if (std::string t(trimmed(item)); !t.empty())
            items.push_back(t);
    }
    return items;
}

std::string joinList(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out;
}

int positiveNumber(const std::string& text, int otherwise) {
    // At most six digits, so stoi cannot overflow; "0" or "000" falls back to `otherwise`.
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return otherwise;
    const int value = std::stoi(text);
    return value > 0 ? value : otherwise;
}

int portNumber(const std::string& text, int otherwise) {
    // At most five digits keeps stoi within range. "0" is accepted (any free port), "00080" reads
    // as 80, and "70000" gives `otherwise`.
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return otherwise;
    const int value = std::stoi(text);
    return value <= 65535 ? value : otherwise;
}

// An address to listen on as getaddrinfo takes it: an IPv4 or IPv6 literal or a host name.
bool addressText(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        // The unsigned char cast keeps isalnum defined for bytes above 127. Brackets are not
        // accepted, so "::1" passes and "[::1]" is refused.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ':' || c == '-' ||
               c == '_' || c == '%';
    });
}

// The value as read, between quotes; a quote or a backslash in it escaped (control characters
// are escaped by the log).
std::string quoted(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Reads the settings, noting each value it refuses.
class SettingsReader {
  public:
    // Holds references only; it must not outlive the sections or the problem list it was given.
    SettingsReader(const std::vector<IniSection>& sections, std::vector<std::string>& problems)
        : sections_(sections), problems_(problems) {}

    const std::string* value(const char* section, const char* key) const {
        return find(sections_, section, key);
    }
    // A positive whole number; anything else is refused and `otherwise` stands.
    int positive(const char* section, const char* key, int otherwise, const char* why) const {
        const std::string* v = value(section, key);
        // A missing or empty value keeps the default silently. Only text that is not a positive
        // number is refused, so "Dias=0" is reported and 90 is used.
        if (!v || v->empty())
            return otherwise;
        const int number = positiveNumber(*v, 0);
        if (number > 0)
            return number;
        refuse(section, key, *v, why, std::to_string(otherwise));
        return otherwise;
    }
    // A 0|1 switch; anything else is refused and `otherwise` stands.
    bool flag(const char* section, const char* key, bool otherwise) const {
        const std::string* v = value(section, key);
        if (!v || v->empty())
            return otherwise;
        // Exactly "0" or "1": "true" or "yes" is refused.
        if (*v == "0" || *v == "1")
            return *v == "1";
        refuse(section, key, *v, "não é 0 nem 1", otherwise ? "1" : "0");
        return otherwise;
    }
    // `used`: what stands instead; empty when the line is simply left out.
    void refuse(const char* section, const char* key, const std::string& read, const char* why,
                const std::string& used) const {
        // For example: servidor-tc506m.ini: [Diario] Dias="abc" recusado (não é um número de
        // dias); vale 90.
        problems_.push_back(std::string(kInstallationSettingsFileName) + ": [" + section + "] " +
                            key + "=" + quoted(read) + " recusado (" + why + "); " +
                            (used.empty() ? std::string("linha ignorada") : "vale " + used) + ".");
    }

  private:
    const std::vector<IniSection>& sections_;
    std::vector<std::string>& problems_;
};

// [Terminais]: each line an address and its name; an empty name gives none. The first line of an
// address counts.
void readTerminalNames(const std::vector<IniSection>& sections, const SettingsReader& read,
                       TerminalNames& names) {
    for (const auto& section : sections) {
        if (!equalsIgnoreCase(section.name, "Terminais"))
            continue;
        for (const auto& line : section.lines) {
            if (line.key.empty())
                continue;
            const char* key = line.key.c_str();
            // These checks are made in this order. A key that is not an address drops the line. An
            // address already named by an earlier line keeps that earlier name. A bad name leaves
            // the terminal shown by its address, and an empty name sets nothing.
            if (!isTerminalAddress(line.key)) {
                read.refuse("Terminais", key, line.bare, "não é um endereço IPv4", "");
            } else if (names.nameOf(line.key)) {
                read.refuse("Terminais", key, line.bare, "endereço repetido",
                            "o nome da primeira linha");
            } else if (const std::string problem = terminalNameProblem(line.bare);
                       !problem.empty()) {
                read.refuse("Terminais", key, line.bare, problem.c_str(), "o endereço");
            } else if (!line.bare.empty()) {
                names.set(line.key, line.bare);
            }
        }
    }
}

std::vector<IniSection> readSections(const std::string& path) {
    // A folder would open and read as an empty file, and a FIFO would hold the program.
    std::error_code ec;
    // A directory is refused even when status also reported an error. When status fails, as for a
    // missing file, the regular-file check is skipped and opening the stream decides.
    const auto type = std::filesystem::status(path, ec).type();
    if (type == std::filesystem::file_type::directory)
        fileError("ler", path, "é uma pasta.");
    if (!ec && type != std::filesystem::file_type::regular)
        fileError("ler", path, "não é um arquivo comum.");
    std::ifstream in(path);
    if (!in) {
        // A missing file gives the same single empty section as empty text, so a save creates the
        // file from scratch.
        if (errno == ENOENT)
            return std::vector<IniSection>(1);
        fileError("ler", path);
    }
    return parse(in);
}

InstallationSettings settingsIn(const std::vector<IniSection>& sections) {
    InstallationSettings settings;
    const SettingsReader read(sections, settings.problems);
    if (auto* v = findPassword(sections, "BancoDados", "Senha"))
        settings.databasePassword = *v;
    // A present but empty SenhasAnteriores gives an empty list and replaces the default former
    // passwords.
    if (auto* v = findPassword(sections, "BancoDados", "SenhasAnteriores")) {
        settings.formerDatabasePasswords = splitList(*v);
    }
    settings.designatedForBoxBarcodes = read.flag("Instalacao", "CodigoBarrasCaixa", false);
    settings.designatedForCounterPrices = read.flag("Instalacao", "PrecoBalcao", false);
    if (auto* v = findPassword(sections, "SQLServer", "Senha"))
        settings.sqlServerPassword = *v;
    settings.journalRetentionDays =
        read.positive("Diario", "Dias", settings.journalRetentionDays, "não é um número de dias");
    settings.journalMaxMegabytes = read.positive(
        "Diario", "TamanhoMaximoMB", settings.journalMaxMegabytes, "não é um número de megabytes");
    if (auto* v = read.value("Web", "Endereco"); v && !v->empty()) {
        // A refused address leaves the default, which the message names as what is used.
        if (addressText(*v)) {
            settings.webAddress = *v;
        } else {
            read.refuse("Web", "Endereco", *v, "não é um endereço", settings.webAddress);
        }
    }
    if (auto* v = read.value("Web", "Porta"); v && !v->empty()) {
        // -1 marks a refusal because 0 is a valid port.
        const int port = portNumber(*v, -1);
        if (port >= 0) {
            settings.webPort = port;
        } else {
            read.refuse("Web", "Porta", *v, "não é uma porta de 0 a 65535",
                        std::to_string(settings.webPort));
        }
    }
    settings.webActive = read.flag("Web", "Ativo", settings.webActive);
    // These are taken as written, comment removed, even when empty.
    if (auto* v = read.value("Web", "Senha"))
        settings.webPasswordVerifier = *v;
    if (auto* v = read.value("Web", "Certificado"))
        settings.webCertificateFile = *v;
    if (auto* v = read.value("Web", "Chave"))
        settings.webKeyFile = *v;
    if (auto* v = read.value("Web", "Origens"))
        settings.webOrigins = *v;
    readTerminalNames(sections, read, settings.terminalNames);
    return settings;
}

}  // namespace

std::vector<std::string> InstallationSettings::formerDatabaseConnects() const {
    std::vector<std::string> connects;
    // Keeps the list's order, which is the order in which the passwords are tried.
    for (const auto& password : formerDatabasePasswords)
        connects.push_back(";pwd=" + password);
    return connects;
}

std::string installationSettingsPath(const std::string& folder) {
    // "/data" and "/data/" both give "/data/servidor-tc506m.ini"; "" gives the bare name in the
    // current folder.
    if (folder.empty())
        return kInstallationSettingsFileName;
    return folder + (folder.back() == '/' ? "" : "/") + kInstallationSettingsFileName;
}

InstallationSettings loadInstallationSettings(const std::string& path) {
    return settingsIn(readSections(path));
}

InstallationSettings readInstallationSettings(std::istream& in) {
    return settingsIn(parse(in));
}

namespace {

void writeSections(const std::vector<IniSection>& sections, const std::string& path) {
    std::string text;
    for (const auto& section : sections) {
        if (!section.name.empty())
            text += "[" + section.name + "]\n";
        for (const auto& line : section.lines) {
            // Only lines changed or added by set are rebuilt, as "key=value" without spaces. Every
            // other line, blank ones included, is written as read.
            text += line.raw.empty() && !line.key.empty() ? line.key + "=" + line.value : line.raw;
            text += "\n";
        }
    }

    // The passwords in it are readable by the owner only; the new file replaces the old at once
    // and a link planted beside it or in its place is never written through.
    if (int failure = replaceFile(path, text, 0600); failure != 0)
        fileError("gravar", path, failure == ELOOP ? linkRefusal(path) : std::string());
}

}  // namespace

void saveInstallationSettings(const InstallationSettings& settings, const std::string& path) {
    // Reads the current file first so that its other lines survive. If it cannot be read, this
    // throws before anything is written.
    std::vector<IniSection> sections = readSections(path);
    set(sections, "BancoDados", "Senha", settings.databasePassword);
    set(sections, "BancoDados", "SenhasAnteriores", joinList(settings.formerDatabasePasswords));
    set(sections, "Instalacao", "CodigoBarrasCaixa", settings.designatedForBoxBarcodes ? "1" : "0");
    set(sections, "Instalacao", "PrecoBalcao", settings.designatedForCounterPrices ? "1" : "0");
    set(sections, "SQLServer", "Senha", settings.sqlServerPassword);
    writeSections(sections, path);
}

// Changes nothing but [Web] Senha; the keys that saveInstallationSettings writes keep whatever the
// file holds.
void saveWebPasswordVerifier(const std::string& verifier, const std::string& path) {
    std::vector<IniSection> sections = readSections(path);
    set(sections, "Web", "Senha", verifier);
    writeSections(sections, path);
}

}  // namespace taliv
