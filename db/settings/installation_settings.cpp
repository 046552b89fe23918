/*
 * Reads and writes the installation's INI-style settings file. The text is parsed into sections of
 * lines, and each line keeps its original text. Values are looked up by section and key, ignoring
 * case, and settingsIn turns them into an InstallationSettings whose defaults stay wherever a key
 * is missing or invalid. Saving reads the current file again, overwrites only the keys it owns
 * through set, and writes the whole text back through replaceFile. Unknown keys, comments and
 * blank lines therefore survive in place.
 */
#include "db/settings/installation_settings.h"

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
    std::string key;  // empty for a comment or a blank line
    std::string value;
    // The line as read. set clears it when it changes the value, which makes writeSections rebuild
    // the line as key=value.
    std::string raw;
};
struct IniSection {
    std::string name;
    std::vector<IniLine> lines;
};

[[noreturn]] void fileError(const std::string& what, const std::string& path,
                            const std::string& why = {}) {
    throw RuntimeError(err::kPathFileAccess,
                       "Não foi possível " + what + " o arquivo de configuração '" + path + "'" +
                           (why.empty() ? "." : ": " + why),
                       "InstallationSettings");
}

std::vector<IniSection> parse(std::istream& in) {
    // The first section has an empty name and holds the lines before any header; writeSections
    // prints no header for it.
    std::vector<IniSection> sections(1);  // lines before the first section
    std::string line;
    while (std::getline(in, line)) {
        // Strips the CR of CRLF line endings; the stored raw line no longer has it, so a rewrite
        // uses LF only.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string t(trimmed(line));
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            sections.push_back(
                {std::string(trimmed(std::string_view(t).substr(1, t.size() - 2))), {}});
            continue;
        }
        size_t equals = t.find('=');
        // Comments, blank lines and lines with no '=' are kept as raw text only, with an empty
        // key, so lookups skip them.
        if (t.empty() || t[0] == ';' || t[0] == '#' || equals == std::string::npos) {
            sections.back().lines.push_back({"", "", line});
            continue;
        }
        // Key and value are trimmed separately: " Senha = abc " gives key "Senha" and value "abc".
        // Only the first '=' splits, so a value may contain '='.
        sections.back().lines.push_back(
            {std::string(trimmed(std::string_view(t).substr(0, equals))),
             std::string(trimmed(std::string_view(t).substr(equals + 1))), line});
    }
    return sections;
}

const std::string* find(const std::vector<IniSection>& sections, const std::string& section,
                        const std::string& key) {
    // Every section with the name is searched in file order and the first matching key wins, so a
    // duplicated section or key yields its first occurrence.
    for (const auto& s : sections) {
        if (!equalsIgnoreCase(s.name, section))
            continue;
        for (const auto& line : s.lines) {
            if (!line.key.empty() && equalsIgnoreCase(line.key, key))
                return &line.value;
        }
    }
    return nullptr;
}

void set(std::vector<IniSection>& sections, const std::string& section, const std::string& key,
         const std::string& value) {
    for (auto& s : sections) {
        if (!equalsIgnoreCase(s.name, section))
            continue;
        for (auto& line : s.lines) {
            if (!line.key.empty() && equalsIgnoreCase(line.key, key)) {
                line.value = value;
                line.raw.clear();
                return;
            }
        }
        // A key missing from the first matching section is appended to that section; a missing
        // section is appended at the end, holding that single key.
        s.lines.push_back({key, value, ""});
        return;
    }
    sections.push_back({section, {{key, value, ""}}});
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    // Empty items and surrounding blanks are dropped: " a, ,b " gives {"a","b"}.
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
    // At most six digits, so stoi cannot overflow. A sign, a blank or zero falls back to
    // otherwise, so "0" and "+5" keep the default.
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return otherwise;
    const int value = std::stoi(text);
    return value > 0 ? value : otherwise;
}

int portNumber(const std::string& text, int otherwise) {
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return otherwise;
    const int value = std::stoi(text);
    // Five digits at most; values above 65535 keep the default, while "0" is accepted.
    return value <= 65535 ? value : otherwise;
}

bool designated(const std::string* value) {
    return value && trimmed(*value) == "1";
}

std::vector<IniSection> readSections(const std::string& path) {
    // A folder would open and read as an empty file, and a FIFO would hold the program.
    std::error_code ec;
    // When status itself fails, ec is set and the regular-file test is skipped, leaving the open
    // below to decide.
    const auto type = std::filesystem::status(path, ec).type();
    if (type == std::filesystem::file_type::directory)
        fileError("ler", path, "é uma pasta.");
    if (!ec && type != std::filesystem::file_type::regular)
        fileError("ler", path, "não é um arquivo comum.");
    std::ifstream in(path);
    if (!in) {
        // Only a missing file counts as empty settings (one unnamed section), so the first save
        // creates it; any other failure to open throws.
        if (errno == ENOENT)
            return std::vector<IniSection>(1);
        fileError("ler", path);
    }
    return parse(in);
}

InstallationSettings settingsIn(const std::vector<IniSection>& sections) {
    InstallationSettings settings;
    if (auto* v = find(sections, "BancoDados", "Senha"))
        settings.databasePassword = *v;
    if (auto* v = find(sections, "BancoDados", "SenhasAnteriores")) {
        settings.formerDatabasePasswords = splitList(*v);
    }
    settings.designatedForBoxBarcodes =
        designated(find(sections, "Instalacao", "CodigoBarrasCaixa"));
    settings.designatedForCounterPrices = designated(find(sections, "Instalacao", "PrecoBalcao"));
    if (auto* v = find(sections, "SQLServer", "Senha"))
        settings.sqlServerPassword = *v;
    if (auto* v = find(sections, "Diario", "Dias"))
        settings.journalRetentionDays = positiveNumber(*v, settings.journalRetentionDays);
    if (auto* v = find(sections, "Diario", "TamanhoMaximoMB"))
        settings.journalMaxMegabytes = positiveNumber(*v, settings.journalMaxMegabytes);
    // An empty Web address keeps the default rather than clearing it.
    if (auto* v = find(sections, "Web", "Endereco"); v && !v->empty())
        settings.webAddress = *v;
    if (auto* v = find(sections, "Web", "Porta"))
        settings.webPort = portNumber(*v, settings.webPort);
    if (auto* v = find(sections, "Web", "Ativo"))
        settings.webActive = trimmed(*v) != "0";
    if (auto* v = find(sections, "Web", "Senha"))
        settings.webPasswordVerifier = *v;
    if (auto* v = find(sections, "Web", "Certificado"))
        settings.webCertificateFile = trimmed(*v);
    if (auto* v = find(sections, "Web", "Chave"))
        settings.webKeyFile = trimmed(*v);
    return settings;
}

}  // namespace

std::vector<std::string> InstallationSettings::formerDatabaseConnects() const {
    std::vector<std::string> connects;
    for (const auto& password : formerDatabasePasswords)
        connects.push_back(";pwd=" + password);
    return connects;
}

std::string installationSettingsPath(const std::string& folder) {
    if (folder.empty())
        return kInstallationSettingsFileName;
    // An empty folder gives the bare file name, relative to the current folder; a folder ending in
    // '/' gets no second slash.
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
            // Lines as read keep their raw text; only keys added or changed by set are rebuilt as
            // key=value, with no blanks.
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
    // Reading the file first keeps every key this routine does not own, such as the Web and Diario
    // ones, exactly as it was.
    std::vector<IniSection> sections = readSections(path);
    set(sections, "BancoDados", "Senha", settings.databasePassword);
    set(sections, "BancoDados", "SenhasAnteriores", joinList(settings.formerDatabasePasswords));
    set(sections, "Instalacao", "CodigoBarrasCaixa", settings.designatedForBoxBarcodes ? "1" : "0");
    set(sections, "Instalacao", "PrecoBalcao", settings.designatedForCounterPrices ? "1" : "0");
    set(sections, "SQLServer", "Senha", settings.sqlServerPassword);
    writeSections(sections, path);
}

void saveWebPasswordVerifier(const std::string& verifier, const std::string& path) {
    // Touches only Web/Senha; all other lines are kept.
    std::vector<IniSection> sections = readSections(path);
    set(sections, "Web", "Senha", verifier);
    writeSections(sections, path);
}

}  // namespace taliv
