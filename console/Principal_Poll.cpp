// Timer2: the event poll. Each tick takes at most one terminal reply and one scanned code from
// the link library; further ones wait in the library for the next ticks.
#include "SC504.h"
#include "console/Principal.h"
#include "platform/cp1252.h"
#include "platform/host.h"

#include "admin/settings_panel.h"

namespace taliv {
namespace {

// Set while a tick runs; see PollEvents. At its end the wake-up descriptor, if a nested tick
// paused it, is watched again.
class TickInProgress {
  public:
    TickInProgress(bool& flag, Principal& window) : flag_(flag), window_(window) { flag_ = true; }
    ~TickInProgress() {
        flag_ = false;
        window_.ResumeWakeup();
    }
    TickInProgress(const TickInProgress&) = delete;
    TickInProgress& operator=(const TickInProgress&) = delete;

  private:
    bool& flag_;
    Principal& window_;
};

}  // namespace

void Principal::PollEvents() {
    // A tick can start inside an earlier one while that one waits in a routine that lets window
    // events run (the file routines, the database layer's file test and pause, a notice box).
    // Such a nested tick returns at once: replies and codes stay queued in the library and are
    // taken, in their order, once the earlier tick has finished.
    if (inEventTick_)
        return;
    TickInProgress inProgress(inEventTick_, *this);
    // A notice of a reply or a database error shown while answering must not stop the answers
    // to the other terminals: boxes opened here do not wait, and the ticks go on.
    BoxesDoNotWait noWait(host_);

    int32_t idTerminal = 0;
    uint8_t replyCode = 0;
    int32_t unused1 = 0;
    int32_t unused2 = 0;
    if (Link().tc_TemResposta(&idTerminal, &replyCode, &unused1, &unused2) != 0) {
        // The handlers address TerminalSelecionado, not the id that came with the reply.
        HandleReply(replyCode);
    }

    uint8_t buffer[SC504_SERIAL_SIZE] = {};
    unused1 = 0;
    unused2 = 0;
    if (Link().GetSerial(&idTerminal, &unused1, buffer, &unused2) == 0)
        return;
    // At most the buffer's 256 bytes are read, even when the library left no zero byte.
    Consulta(readCp1252Field(buffer), idTerminal);
}

void Principal::HandleReply(uint8_t CodigoResposta) {
    switch (CodigoResposta) {
        case SC504_REPLY_MEDIA_LIST:
            panel_->ListaMidias();
            break;
        case SC504_REPLY_MEDIA_SHOWN:
            if (panel_->ExibicaoPedida()) {
                host_.messageBox("MÍDIA EXIBIDA COM SUCESSO!", MsgIcon::Information);
            }
            break;
        case SC504_REPLY_SENSOR_STATUS:
            panel_->ConfigSensor();
            break;
        case SC504_REPLY_AUDIO_STATUS:
            panel_->ConfigAudio();
            break;
        case SC504_REPLY_VOLUME:
            panel_->ConfigVolume();
            break;
        case SC504_REPLY_BRIGHTNESS:
            panel_->ConfigContraste();
            break;
        case SC504_REPLY_MEDIA_DELETED:
            host_.messageBox("MÍDIA LOCAL EXCLUÍDA COM SUCESSO!", MsgIcon::Information);
            break;
        case SC504_REPLY_MEMORY_CLEARED:
            host_.messageBox("MEMÓRIA INTERNA APAGADA COM SUCESSO!", MsgIcon::Information);
            break;
        default:
            // Unknown codes are dropped, and counted for the status page.
            if (statusBoard_)
                statusBoard_->countDroppedReply();
            break;
    }
}

}  // namespace taliv
