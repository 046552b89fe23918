/* A stand-in SC504.DLL for the loader's tests: every operation answers "done" and does nothing.
 * Built once whole and once with only the server-life operations (SERVER_LIFE_ONLY), so that the
 * loader meets a library that lacks the roster's GetTabConectados. */
#include "SC504.h"

/* Answers 1 without touching windowHandle, so the loader can start the server with no device
   present; tc_setWorkDir and tc_finishserver answer 1 the same way. */
int32_t tc_startserver(int32_t* windowHandle, int16_t reserved1, int16_t reserved2) {
    (void)windowHandle;
    (void)reserved1;
    (void)reserved2;
    return 1;
}
int32_t tc_setWorkDir(const char* folder) {
    (void)folder;
    return 1;
}
int32_t tc_finishserver(void) {
    return 1;
}

#ifndef SERVER_LIFE_ONLY
/* Everything from here to the #endif is compiled only without SERVER_LIFE_ONLY; with it, the
   library holds just the three server-life operations above. This one writes nothing into table,
   so the caller's buffer keeps whatever it held before. */
int32_t GetTabConectados(uint8_t* table) {
    (void)table;
    return 1;
}
int32_t tc_sendlive(uint32_t address) {
    (void)address;
    return 1;
}
/* Answers 0, not 1, and writes none of the four outputs, so the caller reads back the values it
   set before the call; GetSerial below behaves the same. */
int32_t tc_TemResposta(int32_t* id, uint8_t* code, int32_t* r1, int32_t* r2) {
    (void)id;
    (void)code;
    (void)r1;
    (void)r2;
    return 0;
}
int32_t GetSerial(int32_t* id, int32_t* r1, uint8_t* buffer, int32_t* r2) {
    (void)id;
    (void)r1;
    (void)buffer;
    (void)r2;
    return 0;
}
int32_t ClearDisplay(int32_t id, int32_t colour) {
    (void)id;
    (void)colour;
    return 1;
}
int32_t tc_sendtext(int32_t id, const RegistroTexto* record) {
    (void)id;
    (void)record;
    return 1;
}
/* The four tc_pede* requests answer SC504_REQUEST_SENT from the header, while the matching tc_get*
   readers below always answer 0. */
int32_t tc_pedevolume(int32_t id) {
    (void)id;
    return SC504_REQUEST_SENT;
}
int32_t tc_pedebrightness(int32_t id) {
    (void)id;
    return SC504_REQUEST_SENT;
}
int32_t tc_pedeaudiostatus(int32_t id) {
    (void)id;
    return SC504_REQUEST_SENT;
}
int32_t tc_pedesensorstatus(int32_t id) {
    (void)id;
    return SC504_REQUEST_SENT;
}
int32_t tc_getvolume(int32_t id) {
    (void)id;
    return 0;
}
int32_t tc_getbrightness(int32_t id) {
    (void)id;
    return 0;
}
int32_t tc_getsensorstatus(int32_t id) {
    (void)id;
    return 0;
}
int16_t tc_getaudiostatus(int32_t id) {
    (void)id;
    return 0;
}
/* The four setters answer SC504_SETTING_ACCEPTED whatever id or value they are given. */
int32_t tc_setvolume(int32_t id, int32_t v) {
    (void)id;
    (void)v;
    return SC504_SETTING_ACCEPTED;
}
int32_t tc_setbrightness(int32_t id, int32_t v) {
    (void)id;
    (void)v;
    return SC504_SETTING_ACCEPTED;
}
int32_t tc_setaudio(int32_t id, int32_t v) {
    (void)id;
    (void)v;
    return SC504_SETTING_ACCEPTED;
}
int32_t tc_setsensor(int32_t id, int32_t v) {
    (void)id;
    (void)v;
    return SC504_SETTING_ACCEPTED;
}
int32_t tc_pedeallmedias(int32_t id) {
    (void)id;
    return 1;
}
/* list is never filled and max is ignored, so 1 comes back even for a null list or a max of 0. */
int32_t tc_getallmedias(int32_t id, uint8_t* list, int32_t max) {
    (void)id;
    (void)list;
    (void)max;
    return 1;
}
int32_t tc_sendfileStatus(int32_t id, const char* local, const char* remote, int32_t r) {
    (void)id;
    (void)local;
    (void)remote;
    (void)r;
    return 1;
}
int32_t tc_ShowLocalMedia(int32_t id, const char* path) {
    (void)id;
    (void)path;
    return 1;
}
int32_t tc_DeleteLocalMedia(int32_t id, const char* path) {
    (void)id;
    (void)path;
    return 1;
}
int32_t tc_CleanInternalMem(int32_t id) {
    (void)id;
    return 1;
}
/* No file is written at path, whatever count says. */
int32_t tc_savemedias(const uint8_t* lines, int32_t count, const char* path) {
    (void)lines;
    (void)count;
    (void)path;
    return 1;
}
int32_t tc_sendmediaconf(int32_t id, const char* path) {
    (void)id;
    (void)path;
    return 1;
}
int32_t tc_sendpresencesensorconf(int32_t id, const char* path) {
    (void)id;
    (void)path;
    return 1;
}
#endif
