// The installation's settings file "servidor-tc506m.ini" in the data folder (the current folder
// at start): the database password and its former values, the SQL Server password, and which
// installation is designated for box barcodes and for counter prices. A missing file or key
// gives the default. Passwords are read here and handed to the engine; they are never logged.
// A line that starts with ';' or '#' is a comment, and so is the rest of a line from a ';' or '#'
// after a blank (but a password of [BancoDados] or [SQLServer] is read whole). A value refused
// is named in `problems`.
//
//   [BancoDados]   Senha=quintajo              SenhasAnteriores=fenirado,gustrela
//   [Instalacao]   CodigoBarrasCaixa=0|1       PrecoBalcao=0|1
//   [SQLServer]    Senha=
//   [Diario]       Dias=90  TamanhoMaximoMB=512  (days the scan journal keeps, its size cap)
//   [Web]          Endereco=127.0.0.1  Porta=7580  Ativo=1  Senha=(a verifier, never a password)
//                  Certificado=/etc/x/cert.pem  Chave=/etc/x/key.pem   (both: HTTPS, and wss)
//                  Origens=https://loja.example   (further pages that may open the terminals'
//                                                 WebSocket port, comma or space separated)
//   [Terminais]    192.168.0.21=Corredor 3     (a terminal's name on the status page, its JSON
//                                               and metrics, and the reports)
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "settings/terminal_names.h"

namespace taliv {

inline constexpr const char* kInstallationSettingsFileName = "servidor-tc506m.ini";

struct InstallationSettings {
    std::string databasePassword = "quintajo";
    std::vector<std::string> formerDatabasePasswords = {"fenirado", "gustrela"};
    bool designatedForBoxBarcodes = false;    // [Instalacao] CodigoBarrasCaixa=1
    bool designatedForCounterPrices = false;  // [Instalacao] PrecoBalcao=1
    std::string sqlServerPassword;
    int journalRetentionDays = 90;  // [Diario] Dias; a value that is not a positive number: 90
    // [Diario] TamanhoMaximoMB; a value that is not a positive number: 512
    int journalMaxMegabytes = 512;
    // The status page: its address and port (0: any free port), whether it runs, and the
    // verifier of its password (taliv-db web-passwd); a port that is not a number 0..65535
    // gives 7580.
    std::string webAddress = "127.0.0.1";  // [Web] Endereco
    int webPort = 7580;                    // [Web] Porta
    bool webActive = true;                 // [Web] Ativo (0 turns the page off)
    std::string webPasswordVerifier;       // [Web] Senha
    // PEM files of a certificate (chain) and its private key: with both, the page is served over
    // HTTPS and the terminals' WebSocket speaks TLS, so that tablets may use their camera.
    std::string webCertificateFile;  // [Web] Certificado
    std::string webKeyFile;          // [Web] Chave
    // Origins of further pages (besides the status page's own) whose scripts may act as
    // terminals over the WebSocket port, as written: a comma- or space-separated list.
    std::string webOrigins;  // [Web] Origens
    // [Terminais]: address=name. A key that is not an address, a name with control characters,
    // not UTF-8 or longer than kMaxTerminalNameLength is refused: that terminal shows its address.
    TerminalNames terminalNames;

    // Lines for the log, one for each value refused (named as read); its default stands.
    std::vector<std::string> problems;

    // ";pwd=" + the password: the connect string the engine opens the file with.
    std::string databaseConnect() const { return ";pwd=" + databasePassword; }
    // The former passwords as connect strings, in the order they are tried.
    std::vector<std::string> formerDatabaseConnects() const;
};

// The path of the settings file in a folder ("" = the current folder).
std::string installationSettingsPath(const std::string& folder = {});

// Reads the file; a missing file gives the defaults. A file that cannot be read (other than
// missing), a folder or anything else that is not a plain file in its place raises
// RuntimeError 75 naming the file, never a value.
InstallationSettings loadInstallationSettings(const std::string& path);
// The settings in a file's text.
InstallationSettings readInstallationSettings(std::istream& in);

// Rewrites the file with mode 0600 (the settings above; other sections and keys of an existing
// file are kept). Written to a new file created exclusively beside it and renamed over it
// (platform/replace_file.h), so a failure leaves the old file whole; a link in its place is
// refused, never written through. Raises RuntimeError 75 naming the file on failure.
void saveInstallationSettings(const InstallationSettings& settings, const std::string& path);
// Writes only [Web] Senha, in the same manner; every other line of the file is kept.
void saveWebPasswordVerifier(const std::string& verifier, const std::string& path);

}  // namespace taliv
