/*
 * Picks the answer a box gives when nobody can click, from its button set.
 */
#include "platform/host.h"

namespace taliv {

MsgAnswer defaultAnswer(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::OK:
        case MsgButtons::OKCancel: return MsgAnswer::OK;
        case MsgButtons::AbortRetryIgnore: return MsgAnswer::Abort;
        case MsgButtons::YesNoCancel:
        case MsgButtons::YesNo: return MsgAnswer::Yes;
        case MsgButtons::RetryCancel: return MsgAnswer::Cancel;
    }
    // Reached only by a value outside the listed enumerators.
    return MsgAnswer::OK;
}

}  // namespace taliv
