// The console's handle on the terminal link library: every operation of SC504.DLL resolved from
// the shared object at Dlls/SC504.DLL (relative to the current folder) on first use. Tests may
// fill the table with functions of their own. Window thread only.
#pragma once

#include <memory>
#include <string>

#include "SC504.h"

namespace taliv {

struct LinkOperations {
    decltype(&::tc_startserver) tc_startserver = nullptr;
    decltype(&::tc_setWorkDir) tc_setWorkDir = nullptr;
    decltype(&::tc_finishserver) tc_finishserver = nullptr;
    decltype(&::GetTabConectados) GetTabConectados = nullptr;
    decltype(&::tc_sendlive) tc_sendlive = nullptr;
    decltype(&::tc_TemResposta) tc_TemResposta = nullptr;
    decltype(&::GetSerial) GetSerial = nullptr;
    decltype(&::ClearDisplay) ClearDisplay = nullptr;
    decltype(&::tc_sendtext) tc_sendtext = nullptr;
    decltype(&::tc_pedevolume) tc_pedevolume = nullptr;
    decltype(&::tc_pedebrightness) tc_pedebrightness = nullptr;
    decltype(&::tc_pedeaudiostatus) tc_pedeaudiostatus = nullptr;
    decltype(&::tc_pedesensorstatus) tc_pedesensorstatus = nullptr;
    decltype(&::tc_getvolume) tc_getvolume = nullptr;
    decltype(&::tc_getbrightness) tc_getbrightness = nullptr;
    decltype(&::tc_getsensorstatus) tc_getsensorstatus = nullptr;
    decltype(&::tc_getaudiostatus) tc_getaudiostatus = nullptr;
    decltype(&::tc_setvolume) tc_setvolume = nullptr;
    decltype(&::tc_setbrightness) tc_setbrightness = nullptr;
    decltype(&::tc_setaudio) tc_setaudio = nullptr;
    decltype(&::tc_setsensor) tc_setsensor = nullptr;
    decltype(&::tc_pedeallmedias) tc_pedeallmedias = nullptr;
    decltype(&::tc_getallmedias) tc_getallmedias = nullptr;
    decltype(&::tc_sendfileStatus) tc_sendfileStatus = nullptr;
    decltype(&::tc_ShowLocalMedia) tc_ShowLocalMedia = nullptr;
    decltype(&::tc_DeleteLocalMedia) tc_DeleteLocalMedia = nullptr;
    decltype(&::tc_CleanInternalMem) tc_CleanInternalMem = nullptr;
    decltype(&::tc_savemedias) tc_savemedias = nullptr;
    decltype(&::tc_sendmediaconf) tc_sendmediaconf = nullptr;
    decltype(&::tc_sendpresencesensorconf) tc_sendpresencesensorconf = nullptr;
    // Optional: a library without it gives no reason for a failed start.
    decltype(&::tc_lasterror) tc_lasterror = nullptr;
    // Our own library's wake-up descriptor; nullptr for a library without it.
    decltype(&::tc_wakeupfd) tc_wakeupfd = nullptr;
    // Our own library's texts in one piece; nullptr for a library without it.
    decltype(&::tc_sendtexts) tc_sendtexts = nullptr;
};

// Loads the shared object at `path` (the system's path form, "Dlls\SC504.DLL", is accepted)
// and resolves every operation. Raises RuntimeError 48 naming the file when it cannot be
// loaded, 453 naming the first missing operation (tc_wakeupfd and tc_sendtexts may be missing); the
// library stays loaded for the whole run.
std::shared_ptr<const LinkOperations> loadLinkOperations(const std::string& path);

}  // namespace taliv
