/*
 * Opens the link shared object with dlopen and fills a LinkOperations table by looking up each
 * entry point with dlsym. A failed load or a missing required symbol becomes a RuntimeError.
 * Required entries go through resolve, which throws on the first one it cannot find, while three
 * optional entries are looked up directly and may stay nullptr. On a throw during resolution the
 * handle is closed before rethrowing. On success the handle is kept open, so the stored pointers
 * stay valid for the rest of the run.
 */
#include "link/library_loader.h"

#include <dlfcn.h>

#include "platform/modulo.h"
#include "platform/runtime_error.h"

namespace taliv {
namespace {

template <typename Fn>
void resolve(void* handle, const char* name, Fn& slot) {
    // Clears any pending error so a stale message from an earlier call cannot linger. The null
    // check below, not dlerror, decides failure.
    dlerror();
    void* symbol = dlsym(handle, name);
    // A null address counts as missing, so a required entry is never stored as nullptr.
    if (symbol == nullptr) {
        throw RuntimeError(err::kEntryPointNotFound,
                           "Ponto de entrada de DLL não encontrado: " + std::string(name),
                           "SC504.DLL");
    }
    // The cast takes the slot's own function pointer type, so the signature comes from the
    // header's declaration.
    slot = reinterpret_cast<Fn>(symbol);
}

}  // namespace

std::shared_ptr<const LinkOperations> loadLinkOperations(const std::string& path) {
    const std::string native = nativePath(path);
    // RTLD_NOW binds all undefined references at load, so a broken dependency fails here and not
    // at the first call. RTLD_LOCAL keeps the library's symbols out of the global scope.
    void* handle = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror may return null, and then the message names only the path.
        const char* why = dlerror();
        throw RuntimeError(
            err::kFileNotLoaded,
            "Não foi possível carregar " + path + (why ? std::string(": ") + why : ""),
            "SC504.DLL");
    }
    auto library = std::make_shared<LinkOperations>();
    try {
// The macro stringizes its argument, so the symbol looked up always has the same name as the field
// it fills.
#define TALIV_RESOLVE(name) resolve(handle, #name, library->name)
        TALIV_RESOLVE(tc_startserver);
        TALIV_RESOLVE(tc_setWorkDir);
        TALIV_RESOLVE(tc_finishserver);
        TALIV_RESOLVE(GetTabConectados);
        TALIV_RESOLVE(tc_sendlive);
        TALIV_RESOLVE(tc_TemResposta);
        TALIV_RESOLVE(GetSerial);
        TALIV_RESOLVE(ClearDisplay);
        TALIV_RESOLVE(tc_sendtext);
        TALIV_RESOLVE(tc_pedevolume);
        TALIV_RESOLVE(tc_pedebrightness);
        TALIV_RESOLVE(tc_pedeaudiostatus);
        TALIV_RESOLVE(tc_pedesensorstatus);
        TALIV_RESOLVE(tc_getvolume);
        TALIV_RESOLVE(tc_getbrightness);
        TALIV_RESOLVE(tc_getsensorstatus);
        TALIV_RESOLVE(tc_getaudiostatus);
        TALIV_RESOLVE(tc_setvolume);
        TALIV_RESOLVE(tc_setbrightness);
        TALIV_RESOLVE(tc_setaudio);
        TALIV_RESOLVE(tc_setsensor);
        TALIV_RESOLVE(tc_pedeallmedias);
        TALIV_RESOLVE(tc_getallmedias);
        TALIV_RESOLVE(tc_sendfileStatus);
        TALIV_RESOLVE(tc_ShowLocalMedia);
        TALIV_RESOLVE(tc_DeleteLocalMedia);
        TALIV_RESOLVE(tc_CleanInternalMem);
        TALIV_RESOLVE(tc_savemedias);
        TALIV_RESOLVE(tc_sendmediaconf);
        TALIV_RESOLVE(tc_sendpresencesensorconf);
#undef TALIV_RESOLVE
        // Optional entries bypass resolve: if dlsym finds nothing, the field stays nullptr and
        // nothing is thrown.
        library->tc_lasterror =
            reinterpret_cast<decltype(library->tc_lasterror)>(dlsym(handle, "tc_lasterror"));
        library->tc_wakeupfd =
            reinterpret_cast<decltype(library->tc_wakeupfd)>(dlsym(handle, "tc_wakeupfd"));
        library->tc_sendtexts =
            reinterpret_cast<decltype(library->tc_sendtexts)>(dlsym(handle, "tc_sendtexts"));
    } catch (...) {
        // The handle is closed only on this failure path. The bare throw rethrows the original
        // RuntimeError unchanged.
        dlclose(handle);
        throw;
    }
    return library;
}

}  // namespace taliv
