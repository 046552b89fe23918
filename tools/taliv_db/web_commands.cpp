/*
 * Sets the status page password. Any argument is refused with exit code 2. Otherwise
 * readNewPassword reads a password, using webPasswordProblem to judge it, and gives exit code 1
 * when it yields none. A password it accepts becomes a verifier, the verifier is saved to the
 * installation settings file and the result is 0.
 */
#include "tools/taliv_db/web_commands.h"

#include <ostream>

#include "settings/installation_settings.h"
#include "tools/taliv_db/password_input.h"
#include "web/web_password.h"

namespace taliv::tools {
namespace {

constexpr std::size_t kMinLength = 8;
constexpr std::size_t kMaxLength = 256;

// Returns an empty string when the password is acceptable and the message to show otherwise.
// Length counts bytes, so a multibyte UTF-8 character counts more than once toward 8 and 256.
std::string webPasswordProblem(const std::string& password) {
    if (password.size() < kMinLength)
        return "a senha da página precisa de ao menos 8 caracteres";
    if (password.size() > kMaxLength)
        return "a senha da página pode ter no máximo 256 caracteres";
    // Bytes below 0x20 and DEL are refused. Bytes of 0x80 and above pass, so non-ASCII text is
    // allowed.
    for (unsigned char c : password) {
        if (c < 0x20 || c == 0x7f)
            return "a senha não pode conter caracteres de controle";
    }
    return {};
}

}  // namespace

int runWebPasswd(const std::vector<std::string>& args, ToolContext& context) {
    if (!args.empty()) {
        // Not repeated: it may be a password typed where it must not go.
        context.err << "taliv-db: web-passwd não aceita argumentos; a senha é pedida\n";
        return 2;
    }
    const std::string iniPath = installationSettingsPath();
    std::optional<std::string> password =
        readNewPassword(context.in, context.err, webPasswordProblem);
    if (!password)
        return 1;
    saveWebPasswordVerifier(web::makePasswordVerifier(*password), iniPath);
    context.out << "Senha da página de status definida; " << iniPath << " atualizado.\n";
    return 0;
}

}  // namespace taliv::tools
