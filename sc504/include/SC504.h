/* SC504.DLL - the link library between the price-checker server and its TC506M terminals.
 *
 * Conventions, once for every operation:
 *  - Every call comes from one thread of the caller (the console's window thread). The library
 *    serves the network on an I/O thread of its own; the calls only exchange queued data with it,
 *    so none of them blocks on the network.
 *  - A terminal id is the 1-based position of a connected terminal in slot order of the
 *    connected-terminal table: id n is the n-th non-free slot. An id that names no connected
 *    terminal makes a call fail (0, or the operation's failure value).
 *  - Texts are zero-terminated byte strings in the Windows-1252 (ANSI) code page.
 *  - Return values: 1 = done, 0 = failed, unless the operation says otherwise
 *    (the request calls answer 7 when sent, the set calls 11 when accepted).
 *  - The library never keeps a pointer given to it past the call, except the window-handle
 *    address of tc_startserver, which must stay valid until tc_finishserver.
 *  - Wake-up: tc_wakeupfd gives a descriptor that is readable exactly while a reply or a scanned
 *    code waits for tc_TemResposta / GetSerial (level-triggered; an eventfd). The caller only
 *    polls it (poll, select, QSocketNotifier) and never reads, writes or closes it; it lives as
 *    long as the library is loaded. A caller that finds no such export polls on a timer instead.
 *  - Environment: SC504_PORT (TCP port, default 7506; 0 picks a free one), SC504_WS_PORT
 *    (WebSocket port for terminals in a browser, default 7507; 0 = none), SC504_BIND (address of
 *    both, default 0.0.0.0), SC504_PORT_FILE / SC504_WS_PORT_FILE (when set, tc_startserver writes
 *    the listening port there), SC504_WS_CERTIFICATE / SC504_WS_KEY (PEM files: the WebSocket
 *    port speaks TLS), SC504_WS_PAGE_PORT / SC504_WS_PAGE_SCHEME / SC504_WS_ORIGINS (the pages
 *    whose scripts may open the WebSocket port: the status page's port and scheme, further
 *    origins; an upgrade naming any other Origin is refused), SC504_WAKEUP=0 (tc_wakeupfd gives
 *    no descriptor).
 * The wire protocol is described in docs/terminal-protocol.md.
 */
#ifndef SC504_H
#define SC504_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define SC504_API __attribute__((visibility("default")))
#else
#define SC504_API
#endif

/* Sizes of the buffers and records the caller and the library share. */
enum {
    SC504_MAX_TERMINALS = 1024,
    SC504_TABLE_SIZE = 8196,      /* TabelaConectados */
    SC504_TABLE_IP_OFFSET = 4096, /* IpConectado: 1024 IPv4 addresses, network byte order */
    SC504_SERIAL_SIZE = 256,      /* code buffer of GetSerial */
    SC504_TEXTS_PER_CALL = 16,    /* records tc_sendtexts takes at most */
    SC504_TEXT_RECORD_SIZE = 170, /* RegistroTexto */
    SC504_MEDIA_LIST_SIZE = 8001, /* DadosMidias */
    SC504_MEDIA_LIST_FILL = 8000, /* bytes of DadosMidias the library fills at most */
    SC504_PLAYLIST_SIZE = 8001,   /* DadosPlaylist */
    SC504_PLAYLIST_FILL = 8000    /* bytes of a playlist file the library sends at most */
};

/* Return values other than 1 and 0. */
enum { SC504_REQUEST_SENT = 7, SC504_SETTING_ACCEPTED = 11 };

/* Reply codes: the code tc_TemResposta hands back, one per kind of answer of a terminal. */
enum {
    SC504_REPLY_MEDIA_LIST = 98,     /* tc_pedeallmedias answered; read it with tc_getallmedias */
    SC504_REPLY_MEDIA_SHOWN = 167,   /* tc_ShowLocalMedia done */
    SC504_REPLY_SENSOR_STATUS = 171, /* tc_pedesensorstatus answered */
    SC504_REPLY_AUDIO_STATUS = 175,  /* tc_pedeaudiostatus answered */
    SC504_REPLY_VOLUME = 179,        /* tc_pedevolume answered */
    SC504_REPLY_BRIGHTNESS = 183,    /* tc_pedebrightness answered */
    SC504_REPLY_MEDIA_DELETED = 185, /* tc_DeleteLocalMedia done */
    SC504_REPLY_MEMORY_CLEARED = 187 /* tc_CleanInternalMem done */
};

/* RegistroTexto: one text to draw, SC504_TEXT_RECORD_SIZE bytes, packed, little-endian. */
#pragma pack(push, 1)
typedef struct RegistroTexto {
    int16_t PosX;
    int16_t PosY;
    uint8_t Texto[128];
    uint8_t Fonte[32];
    int16_t Tamanho;
    int16_t CorLetra;
    int16_t CorFundo;
} RegistroTexto;
#pragma pack(pop)

/* Server life. */
SC504_API int32_t tc_startserver(int32_t* windowHandle, int16_t reserved1, int16_t reserved2);
SC504_API int32_t tc_setWorkDir(const char* folder);
SC504_API int32_t tc_finishserver(void);
/* Why the last tc_startserver failed (the address and the system's reason, or what is wrong with
 * the settings): copies at most size - 1 bytes and a zero byte into text, returns the length of
 * the whole reason; 0 and an empty text when the last start succeeded. */
SC504_API int32_t tc_lasterror(char* text, int32_t size);

/* Roster: fills the 8196-byte table; keep-alive to one address (network byte order). */
SC504_API int32_t GetTabConectados(uint8_t* table);
SC504_API int32_t tc_sendlive(uint32_t address);

/* Event poll: non-zero when a reply / a scanned code was pending and has been taken. */
SC504_API int32_t tc_TemResposta(int32_t* id, uint8_t* code, int32_t* reserved1,
                                 int32_t* reserved2);
SC504_API int32_t GetSerial(int32_t* id, int32_t* reserved1, uint8_t* buffer, int32_t* reserved2);
/* The wake-up descriptor (see the conventions above); -1 when the system gives none, or when
   SC504_WAKEUP=0 is set in the environment (the caller then polls on its timer). */
SC504_API int32_t tc_wakeupfd(void);

/* Display. */
SC504_API int32_t ClearDisplay(int32_t id, int32_t colour);
SC504_API int32_t tc_sendtext(int32_t id, const RegistroTexto* record);
/* Our own addition: `count` records (1 to SC504_TEXTS_PER_CALL) sent as tc_sendtext would send
   them one after the other, in one piece, so the terminal gets a whole answer at once. 1 when all
   were sent, 0 when none was (an unknown id, a null pointer, a count out of range, a bound). A
   caller that finds no such export calls tc_sendtext for each record. */
SC504_API int32_t tc_sendtexts(int32_t id, const RegistroTexto* records, int32_t count);

/* Settings: requests answer 7 when sent; the get calls return the terminal's last answer. */
SC504_API int32_t tc_pedevolume(int32_t id);
SC504_API int32_t tc_pedebrightness(int32_t id);
SC504_API int32_t tc_pedeaudiostatus(int32_t id);
SC504_API int32_t tc_pedesensorstatus(int32_t id);
SC504_API int32_t tc_getvolume(int32_t id);
SC504_API int32_t tc_getbrightness(int32_t id);
SC504_API int32_t tc_getsensorstatus(int32_t id);
SC504_API int16_t tc_getaudiostatus(int32_t id);
SC504_API int32_t tc_setvolume(int32_t id, int32_t value);
SC504_API int32_t tc_setbrightness(int32_t id, int32_t value);
SC504_API int32_t tc_setaudio(int32_t id, int32_t value);
SC504_API int32_t tc_setsensor(int32_t id, int32_t value);

/* Media. */
SC504_API int32_t tc_pedeallmedias(int32_t id);
SC504_API int32_t tc_getallmedias(int32_t id, uint8_t* list, int32_t maxEntries);
SC504_API int32_t tc_sendfileStatus(int32_t id, const char* localPath, const char* terminalPath,
                                    int32_t reserved);
SC504_API int32_t tc_ShowLocalMedia(int32_t id, const char* mediaPath);
SC504_API int32_t tc_DeleteLocalMedia(int32_t id, const char* mediaPath);
SC504_API int32_t tc_CleanInternalMem(int32_t id);

/* Playlists: tc_savemedias writes the lines (each ended by CR LF) to the file. */
SC504_API int32_t tc_savemedias(const uint8_t* lines, int32_t lineCount, const char* filePath);
SC504_API int32_t tc_sendmediaconf(int32_t id, const char* filePath);
SC504_API int32_t tc_sendpresencesensorconf(int32_t id, const char* filePath);

#ifdef __cplusplus
}
#endif

#endif /* SC504_H */
