#include "console/signal_shutdown.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>

namespace taliv {
namespace {

int paresSinal[2] = {-1, -1};

void aoReceberSinal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t escrito = ::write(paresSinal[0], &byte, 1);
}

}  // namespace

void InstalarEncerramentoPorSinal(QObject* dono, std::function<void()> acao) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, paresSinal) != 0)
        return;
    auto* notificador = new QSocketNotifier(paresSinal[1], QSocketNotifier::Read, dono);
    QObject::connect(notificador, &QSocketNotifier::activated, dono, [acao = std::move(acao)] {
        char byte = 0;
        [[maybe_unused]] const ssize_t lido = ::read(paresSinal[1], &byte, 1);
        acao();
    });
    struct sigaction sa {};
    sa.sa_handler = aoReceberSinal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

}  // namespace taliv
