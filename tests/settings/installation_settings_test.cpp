// The installation's settings file: defaults, keys in any case, comments, refused values, and
// rewrites that keep what they do not know.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "platform/runtime_error.h"
#include "settings/installation_settings.h"
#include "tests/support/temp_folder.h"

namespace taliv::tests {
namespace {

TEST(InstallationSettingsFile, DefaultsKeysInAnyCaseAndARewriteThatKeepsTheRest) {
    TempFolder folder;
    std::string path = installationSettingsPath(folder.path().string());
    // No file exists yet, so every field holds its default; databaseConnect is ";pwd=" followed by
    // the password, as the loaded case shows with formerDatabaseConnects.
    InstallationSettings missing = loadInstallationSettings(path);
    EXPECT_EQ(missing.databaseConnect(), ";pwd=quintajo");
    EXPECT_EQ(missing.formerDatabasePasswords, (std::vector<std::string>{"fenirado", "gustrela"}));
    EXPECT_FALSE(missing.designatedForBoxBarcodes);
    EXPECT_FALSE(missing.designatedForCounterPrices);
    EXPECT_EQ(missing.sqlServerPassword, "");

    // Section and key names are written in mixed case, lines end in CRLF, and there is a
    // whole-line comment. The list "a, b ,c" shows that blanks around each item are trimmed.
    writeFile(path,
              "; configuração da loja\r\n[bancodados]\r\nsenha = loja42\r\n"
              "SenhasAnteriores=a, b ,c\r\n[INSTALACAO]\r\nCodigoBarrasCaixa=1\r\n"
              "PrecoBalcao=0\r\nOutra=fica\r\n[SQLServer]\r\nSenha=sa123\r\n");
    InstallationSettings read = loadInstallationSettings(path);
    EXPECT_EQ(read.databasePassword, "loja42");
    EXPECT_EQ(read.formerDatabaseConnects(),
              (std::vector<std::string>{";pwd=a", ";pwd=b", ";pwd=c"}));
    EXPECT_TRUE(read.designatedForBoxBarcodes);
    EXPECT_FALSE(read.designatedForCounterPrices);
    EXPECT_EQ(read.sqlServerPassword, "sa123");

    // The save is checked by reloading: the changed fields come back, an untouched field keeps its
    // value, and the unknown key and the leading comment line stay in the text.
    read.designatedForCounterPrices = true;
    read.databasePassword = "nova";
    saveInstallationSettings(read, path);
    InstallationSettings again = loadInstallationSettings(path);
    EXPECT_EQ(again.databasePassword, "nova");
    EXPECT_TRUE(again.designatedForCounterPrices);
    EXPECT_TRUE(again.designatedForBoxBarcodes);
    std::string text = readFile(path);
    EXPECT_NE(text.find("Outra=fica"), std::string::npos) << text;
    EXPECT_NE(text.find("; configuração da loja"), std::string::npos) << text;
}

// Something other than a file where the settings file belongs is not read as an empty file
// (the defaults): it stops the program, named; a FIFO does not hold it either.
TEST(InstallationSettingsFile, AFolderOrAFifoInItsPlaceIsAnErrorNamingIt) {
    TempFolder folder;
    const std::string path = installationSettingsPath(folder.path().string());
    const struct {
        const char* what;
        std::function<void()> make;
        const char* why;
    } cases[] = {
        {"a folder", [&] { std::filesystem::create_directory(path); }, ": é uma pasta."},
        {"a link to a folder",
         [&] { std::filesystem::create_directory_symlink(folder.path(), path); }, ": é uma pasta."},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, ": não é um arquivo comum."},
    };
    for (const auto& c : cases) {
        // Clears what the previous case left. For the symlink, std::filesystem::remove deletes the
        // link itself, not the folder it points to.
        std::filesystem::remove(path);
        // An ASSERT failing inside the FIFO lambda only returns from the lambda; the load then
        // runs anyway and the expectations below report it.
        c.make();
        std::string text;
        // If nothing is thrown, number stays 0 and text stays empty, so both expectations fail
        // instead of passing by default.
        int32_t number = 0;
        try {
            loadInstallationSettings(path);
        } catch (const RuntimeError& error) {
            number = error.number();
            text = error.description();
        }
        EXPECT_EQ(number, err::kPathFileAccess) << c.what;
        // The message names the full path in quotes and adds a reason that tells a folder apart
        // from any other non-regular file.
        EXPECT_EQ(text, "Não foi possível ler o arquivo de configuração '" + path + "'" + c.why)
            << c.what;
    }
}

TEST(InstallationSettingsFile, JournalDaysAndSizeArePositiveNumbersElseTheDefault) {
    // Only a plain positive decimal is taken, with blanks around it allowed. Zero, a sign, a
    // suffix, an exponent, an empty value and 99999999 all fall back to the default.
    static const struct {
        const char* value;
        int number;  // 0: the default
    } cases[] = {{"30", 30}, {" 365 ", 365}, {"1", 1},   {"0", 0},       {"-5", 0},
                 {"", 0},    {"7d", 0},      {"1e3", 0}, {"99999999", 0}};
    TempFolder folder;
    const std::string path = installationSettingsPath(folder.path().string());
    // With no file at all, the defaults are 90 days and 512 megabytes.
    EXPECT_EQ(loadInstallationSettings(path).journalRetentionDays, 90);
    EXPECT_EQ(loadInstallationSettings(path).journalMaxMegabytes, 512);
    for (const auto& c : cases) {
        // The same text is written to both keys, so each case checks both parsers with one file.
        writeFile(path,
                  std::string("[Diario]\nDias=") + c.value + "\nTamanhoMaximoMB=" + c.value + "\n");
        const InstallationSettings settings = loadInstallationSettings(path);
        EXPECT_EQ(settings.journalRetentionDays, c.number ? c.number : 90) << c.value;
        EXPECT_EQ(settings.journalMaxMegabytes, c.number ? c.number : 512) << c.value;
    }
}

// Porta takes 0 to 65535 inclusive and 0 is a valid value, while out-of-range, negative,
// non-numeric or overflowing text keeps 7580. An empty Endereco keeps the default, and Ativo takes
// only 0 or 1.
TEST(InstallationSettingsFile, WebKeysReadWithTheirDefaults) {
    static const struct {
        const char* text;
        const char* address;
        int port;
        bool active;
    } cases[] = {
        {"", "127.0.0.1", 7580, true},
        {"[Web]\nEndereco=0.0.0.0\nPorta=8080\nAtivo=0\n", "0.0.0.0", 8080, false},
        {"[web]\nendereco=\nporta=0\nativo=1\n", "127.0.0.1", 0, true},
        {"[Web]\nPorta=65535\n", "127.0.0.1", 65535, true},
        {"[Web]\nPorta=65536\n", "127.0.0.1", 7580, true},
        {"[Web]\nPorta=-1\n", "127.0.0.1", 7580, true},
        {"[Web]\nPorta=80a\n", "127.0.0.1", 7580, true},
        {"[Web]\nPorta=99999999999\n", "127.0.0.1", 7580, true},
        {"[Web]\nAtivo=sim\n", "127.0.0.1", 7580, true},
    };
    for (const auto& c : cases) {
        // readInstallationSettings parses a stream directly, so these cases need no file.
        std::istringstream in(c.text);
        const InstallationSettings read = readInstallationSettings(in);
        EXPECT_EQ(read.webAddress, c.address) << c.text;
        EXPECT_EQ(read.webPort, c.port) << c.text;
        EXPECT_EQ(read.webActive, c.active) << c.text;
    }
}

// The settings as the documentation writes them: a comment after a value, from a ';' or '#'
// after a blank; a password is read whole.
TEST(InstallationSettingsFile, CommentsAfterValuesAndPasswordsReadWhole) {
    // A ';' or '#' starts a comment only after a space or tab. That is why "$x#y;z" survives in
    // the web Senha while its trailing comment is cut. The database, former and SQL Server
    // passwords keep their " #1" and " ;" parts whole, and former passwords are split on commas
    // only.
    std::istringstream in(
        "[Web]\n"
        "Endereco=0.0.0.0     ; 127.0.0.1 by default; 0.0.0.0 = every address of the machine\n"
        "Porta=7580           ; 0 = any free port (the log line names it)\n"
        "Ativo=1\t# 0 turns the page off\n"
        "Senha=$argon2id$v=19$x#y;z  ; written by taliv-db web-passwd\n"
        "Certificado=/etc/taliv/servidor.pem  ; with Chave: HTTPS (PEM certificate chain)\n"
        "Chave=   ; none\n"
        "[Diario]\nDias=30 # a month\n"
        "[Instalacao]\nCodigoBarrasCaixa=1 ; this installation\n"
        "[BancoDados]\nSenha=abc #1\nSenhasAnteriores=x ;y, z\n"
        "[SQLServer]\nSenha=sa ;pw\n");
    const InstallationSettings read = readInstallationSettings(in);
    EXPECT_EQ(read.webAddress, "0.0.0.0");
    EXPECT_EQ(read.webPort, 7580);
    EXPECT_TRUE(read.webActive);
    EXPECT_EQ(read.webPasswordVerifier, "$argon2id$v=19$x#y;z");
    EXPECT_EQ(read.webCertificateFile, "/etc/taliv/servidor.pem");
    // A value made only of blanks and a comment reads as empty.
    EXPECT_EQ(read.webKeyFile, "");
    EXPECT_EQ(read.journalRetentionDays, 30);
    EXPECT_TRUE(read.designatedForBoxBarcodes);
    EXPECT_EQ(read.databasePassword, "abc #1");
    EXPECT_EQ(read.formerDatabasePasswords, (std::vector<std::string>{"x ;y", "z"}));
    EXPECT_EQ(read.sqlServerPassword, "sa ;pw");
    // Not one line of this text is counted as a problem.
    EXPECT_EQ(read.problems, std::vector<std::string>{});
}

// A value refused is named as read, and its default stands.
TEST(InstallationSettingsFile, EachRefusedValueIsNamedAsRead) {
    // Each message gives the file name, the section and key as the file spells them, the value in
    // quotes as read, the reason, and the default that stands. The value has any trailing comment
    // removed, as with "80a", and inner quotes escaped with a backslash.
    static const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"[Web]\nEndereco=127.0.0.1 x\n",
         "servidor-tc506m.ini: [Web] Endereco=\"127.0.0.1 x\" recusado (não é um endereço); vale "
         "127.0.0.1."},
        {"[Web]\nEndereco=\"0.0.0.0\"\n",
         "servidor-tc506m.ini: [Web] Endereco=\"\\\"0.0.0.0\\\"\" recusado "
         "(não é um endereço); vale 127.0.0.1."},
        {"[Web]\nPorta=80a ; web\n",
         "servidor-tc506m.ini: [Web] Porta=\"80a\" recusado (não é uma porta de 0 a 65535); vale "
         "7580."},
        {"[Web]\nAtivo=sim\n",
         "servidor-tc506m.ini: [Web] Ativo=\"sim\" recusado (não é 0 nem 1); vale 1."},
        {"[Diario]\nDias=0\n",
         "servidor-tc506m.ini: [Diario] Dias=\"0\" recusado (não é um número de dias); vale 90."},
        {"[Diario]\nTamanhoMaximoMB=1GB\n",
         "servidor-tc506m.ini: [Diario] TamanhoMaximoMB=\"1GB\" recusado (não é um número de "
         "megabytes); vale 512."},
        {"[Instalacao]\nPrecoBalcao=S\n",
         "servidor-tc506m.ini: [Instalacao] PrecoBalcao=\"S\" recusado (não é 0 nem 1); vale 0."},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        const InstallationSettings read = readInstallationSettings(in);
        EXPECT_EQ(read.problems, std::vector<std::string>{c.problem}) << c.text;
        // Each case also checks that the defaults of the other keys are left untouched by the one
        // refused value.
        EXPECT_EQ(read.webAddress, "127.0.0.1") << c.text;
        EXPECT_EQ(read.webPort, 7580) << c.text;
        EXPECT_TRUE(read.webActive) << c.text;
        EXPECT_EQ(read.journalRetentionDays, 90) << c.text;
        EXPECT_FALSE(read.designatedForCounterPrices) << c.text;
    }
}

// The verifier is added as the last line of the existing [Web] section, and the rest of the file
// comes back byte for byte.
TEST(InstallationSettingsFile, TheWebVerifierIsWrittenAloneAndSurvivesOtherRewrites) {
    TempFolder folder;
    const std::string path = installationSettingsPath(folder.path().string());
    writeFile(path, "; loja\n[BancoDados]\nSenha=loja42\n[Web]\nEndereco=0.0.0.0\n");
    saveWebPasswordVerifier("$argon2id$v=19$exemplo", path);
    EXPECT_EQ(readFile(path),
              "; loja\n[BancoDados]\nSenha=loja42\n[Web]\nEndereco=0.0.0.0\n"
              "Senha=$argon2id$v=19$exemplo\n");
    InstallationSettings read = loadInstallationSettings(path);
    EXPECT_EQ(read.webPasswordVerifier, "$argon2id$v=19$exemplo");
    read.databasePassword = "nova";
    // A full save, which changes only the database password, keeps the verifier and the web
    // address read from the file.
    saveInstallationSettings(read, path);
    EXPECT_EQ(loadInstallationSettings(path).webPasswordVerifier, "$argon2id$v=19$exemplo");
    EXPECT_EQ(loadInstallationSettings(path).webAddress, "0.0.0.0");
}

// [Terminais]: names the pages show in place of addresses. Each refused line is told once and
// leaves the address shown; the other names are taken all the same.
TEST(InstallationSettingsFile, TerminalNamesAreTakenAndEachRefusedLineTold) {
    // One character over the 40-character limit.
    const std::string fortyOne(41, 'a');
    // The lines cover a trailing comment, blanks around '=', markup, an empty name, exactly 40
    // characters, 40 characters taking 42 bytes, 41 characters, an escape sequence, a C1 control
    // written in UTF-8, a byte that is not UTF-8, a repeated address, zero-padded octets, a name
    // where the address belongs, an octet over 255 and only three octets.
    std::istringstream in(
        "[terminais]\n"
        "192.168.0.21=Corredor 3   ; perto do caixa\n"
        "10.0.0.5 = Açougue <b>\n"
        "10.0.0.6=\n"
        "10.0.0.7=" +
        std::string(40, 'x') +
        "\n"
        "10.0.0.8=" +
        std::string(38, 'x') + "çã\n" + "10.0.0.9=" + fortyOne +
        "\n"
        "10.0.0.10=Linha\x1b[2J\n"
        "10.0.0.11=Caixa\xc2\x85\n"
        "10.0.0.12=Caixa \xe9\n"
        "192.168.0.21=Outro\n"
        "192.168.000.021=Zeros\n"
        "caixa=10.0.0.1\n"
        "10.0.0.256=Fora\n"
        "10.0.0=Curto\n");
    const InstallationSettings read = readInstallationSettings(in);
    const TerminalNames& names = read.terminalNames;
    EXPECT_EQ(names.shown("192.168.0.21"), "Corredor 3");
    EXPECT_EQ(names.shown("10.0.0.5"), "Açougue <b>") << "escaped where shown, not here";
    // An empty name is dropped without a problem being reported, and the address is shown instead.
    EXPECT_EQ(names.shown("10.0.0.6"), "10.0.0.6") << "an empty name gives none";
    EXPECT_EQ(names.shown("10.0.0.7"), std::string(40, 'x'));
    EXPECT_EQ(names.shown("10.0.0.8"), std::string(38, 'x') + "çã") << "characters, not bytes";
    EXPECT_EQ(names.shown("10.0.0.9"), "10.0.0.9");
    EXPECT_EQ(names.shown("10.0.0.10"), "10.0.0.10");
    EXPECT_EQ(names.shown("10.0.0.11"), "10.0.0.11");
    EXPECT_EQ(names.shown("10.0.0.12"), "10.0.0.12");
    EXPECT_EQ(names.size(), 4u);
    // The lookup also works in reverse, from a name to its address.
    EXPECT_EQ(names.addressOf("Corredor 3"), "192.168.0.21");
    const std::string file = "servidor-tc506m.ini: [Terminais] ";
    // Problems come in file order. A refused name leaves the address shown, a repeated address
    // keeps the first line's name, and a key that is not a plain dotted IPv4 address drops the
    // whole line.
    EXPECT_EQ(read.problems,
              (std::vector<std::string>{
                  file + "10.0.0.9=\"" + fortyOne +
                      "\" recusado (mais de 40 caracteres); vale o endereço.",
                  file + "10.0.0.10=\"Linha\x1b[2J\" recusado (tem caracteres de controle); vale "
                         "o endereço.",
                  file + "10.0.0.11=\"Caixa\xc2\x85\" recusado (tem caracteres de controle); vale "
                         "o endereço.",
                  file + "10.0.0.12=\"Caixa \xe9\" recusado (não é texto UTF-8); vale o "
                         "endereço.",
                  file + "192.168.0.21=\"Outro\" recusado (endereço repetido); vale o nome da "
                         "primeira linha.",
                  file + "192.168.000.021=\"Zeros\" recusado (não é um endereço IPv4); linha "
                         "ignorada.",
                  file + "caixa=\"10.0.0.1\" recusado (não é um endereço IPv4); linha ignorada.",
                  file + "10.0.0.256=\"Fora\" recusado (não é um endereço IPv4); linha ignorada.",
                  file + "10.0.0=\"Curto\" recusado (não é um endereço IPv4); linha ignorada.",
              }));
}

}  // namespace
}  // namespace taliv::tests
