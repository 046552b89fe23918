// The text functions: UCASE, LCASE, MID, LEFT, RIGHT, LEN, INSTR, ASC, CHR, SPACE, STRING. They
// count characters, not bytes; ASC and CHR speak CP1252 codes, as Windows did.
#include <sqlite3.h>

#include <algorithm>

#include "db/engine/detail/jet_function_support.h"
#include "platform/text.h"

namespace taliv::dao::detail {
namespace {

// Case is mapped on decoded characters rather than on UTF-8 bytes. A null argument gives a null
// result.
void fnUcase(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    std::u32string text = decode(textOf(arg(argv, 0)));
    for (char32_t& c : text)
        c = upperCase(c);
    resultText(ctx, encode(text));
}

void fnLcase(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    std::u32string text = decode(textOf(arg(argv, 0)));
    for (char32_t& c : text)
        c = lowerCase(c);
    resultText(ctx, encode(text));
}

// Start and length are checked before the text. A null or invalid start or length raises an error
// even when the text itself is null.
void fnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv, 1) || (argc > 2 && isNull(argv, 2)))
        raise(err::kInvalidUseOfNull);
    int64_t start = wholeOf(arg(argv, 1));
    // INT64_MAX marks "to the end" when no length is given, and it becomes npos at the substr
    // below.
    int64_t length = argc > 2 ? wholeOf(arg(argv, 2)) : INT64_MAX;
    if (start < 1 || length < 0)
        raise(err::kInvalidCall);
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    std::u32string text = decode(textOf(arg(argv, 0)));
    // A start past the end gives empty text, not an error: MID("Hi", 5) returns "".
    if (static_cast<size_t>(start) > text.size())
        return resultText(ctx, "");
    // Start is 1-based and substr clamps the length: MID("Hello", 2, 3) takes substr(1, 3) =
    // "ell", and MID("Hello", 4, 10) gives "lo".
    resultText(ctx, encode(text.substr(
                        static_cast<size_t>(start - 1),
                        length == INT64_MAX ? std::u32string::npos : static_cast<size_t>(length))));
}

// Registered as JET_LEFT, the name translateJetSql gives LEFT calls. substr clamps, so LEFT("abc",
// 10) returns "abc".
void fnLeft(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 1))
        raise(err::kInvalidUseOfNull);
    int64_t length = wholeOf(arg(argv, 1));
    if (length < 0)
        raise(err::kInvalidCall);
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    resultText(ctx, encode(decode(textOf(arg(argv, 0))).substr(0, static_cast<size_t>(length))));
}

void fnRight(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 1))
        raise(err::kInvalidUseOfNull);
    int64_t length = wholeOf(arg(argv, 1));
    if (length < 0)
        raise(err::kInvalidCall);
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    std::u32string text = decode(textOf(arg(argv, 0)));
    // keep is clamped to the text's size: RIGHT("Hello", 3) keeps 3 and takes substr(2) = "llo",
    // while RIGHT("Hello", 10) keeps all 5.
    size_t keep = std::min(text.size(), static_cast<size_t>(length));
    resultText(ctx, encode(text.substr(text.size() - keep)));
}

void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    // Counts decoded characters, so a character stored as several UTF-8 bytes counts once.
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(decode(textOf(arg(argv, 0))).size()));
}

// INSTR([start,] text, sought[, compare]): 1-based position, 0 when absent; compare 1 = any case.
void fnInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // With two arguments the text and sought string sit at positions 0 and 1. With three or four,
    // position 0 is the start and everything shifts by one.
    int first = 0;
    int64_t start = 1;
    bool anyCase = false;
    if (argc >= 3) {
        if (isNull(argv, 0))
            raise(err::kInvalidUseOfNull);
        start = wholeOf(arg(argv, 0));
        if (start < 1)
            raise(err::kInvalidCall);
        first = 1;
        // Only the four-argument form reads compare; a null compare or any value other than 1
        // keeps the search case-sensitive.
        if (argc == 4 && !isNull(argv, 3))
            anyCase = wholeOf(arg(argv, 3)) == 1;
    }
    if (isNull(argv, first) || isNull(argv, first + 1))
        return sqlite3_result_null(ctx);
    std::u32string text = decode(textOf(arg(argv, first)));
    std::u32string sought = decode(textOf(arg(argv, first + 1)));
    // Upper-casing both sides makes the any-case search a plain find.
    if (anyCase) {
        for (char32_t& c : text)
            c = upperCase(c);
        for (char32_t& c : sought)
            c = upperCase(c);
    }
    // A start past the text gives 0, except that an empty sought string may match one place past
    // the end. INSTR(4, "abc", "") passes (4 <= 3 + 1) and finds at index 3, returning 4, while
    // INSTR(5, "abc", "") returns 0.
    if (static_cast<size_t>(start) > text.size() + (sought.empty() ? 1 : 0)) {
        return sqlite3_result_int(ctx, 0);
    }
    // The search begins at the 0-based start - 1: INSTR(3, "abcabc", "bc") searches from index 2,
    // finds index 4 and returns 5.
    size_t at = text.find(sought, static_cast<size_t>(start - 1));
    sqlite3_result_int64(ctx, at == std::u32string::npos ? 0 : static_cast<sqlite3_int64>(at) + 1);
}

// Unlike most functions here, a null argument raises an error instead of returning null, and so
// does empty text.
void fnAsc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        raise(err::kInvalidUseOfNull);
    std::u32string text = decode(textOf(arg(argv, 0)));
    if (text.empty())
        raise(err::kInvalidCall);
    sqlite3_result_int(ctx, toCp1252(text[0]));
}

void fnChr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        raise(err::kInvalidUseOfNull);
    int64_t code = wholeOf(arg(argv, 0));
    // Only codes 0 to 255 are accepted; the CP1252 character is encoded back to UTF-8.
    if (code < 0 || code > 255)
        raise(err::kInvalidCall);
    resultText(ctx, encode(std::u32string(1, fromCp1252(static_cast<int>(code)))));
}

void fnSpace(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        raise(err::kInvalidUseOfNull);
    int64_t count = wholeOf(arg(argv, 0));
    // The count must lie between 0 and 65535; the result is plain ASCII blanks, so it needs no
    // encoding.
    if (count < 0 || count > 65535)
        raise(err::kInvalidCall);
    resultText(ctx, std::string(static_cast<size_t>(count), ' '));
}

void fnString(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        raise(err::kInvalidUseOfNull);
    // A null fill returns null before the count is checked, so STRING(-1, NULL) is null rather
    // than an error.
    if (isNull(argv, 1))
        return sqlite3_result_null(ctx);
    int64_t count = wholeOf(arg(argv, 0));
    if (count < 0 || count > 65535)
        raise(err::kInvalidCall);
    char32_t fill;
    // Text fill uses its first character, and empty text raises an error. A numeric fill is taken
    // as a CP1252 code modulo 256, so 321 gives code 65.
    if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        std::u32string text = decode(textOf(arg(argv, 1)));
        if (text.empty())
            raise(err::kInvalidCall);
        fill = text[0];
    } else {
        fill = fromCp1252(static_cast<int>(wholeOf(arg(argv, 1)) % 256));
    }
    resultText(ctx, encode(std::u32string(static_cast<size_t>(count), fill)));
}

}  // namespace

// SQLite binds a function by name and argument count, so MID and INSTR appear once for each count
// they accept. Each entry's body is the function wrapped in guarded.
std::span<const JetFunction> textFunctions() {
    static const JetFunction functions[] = {
        {"UCASE", 1, guarded<fnUcase>, true},   {"LCASE", 1, guarded<fnLcase>, true},
        {"MID", 2, guarded<fnMid>, true},       {"MID", 3, guarded<fnMid>, true},
        {"JET_LEFT", 2, guarded<fnLeft>, true}, {"JET_RIGHT", 2, guarded<fnRight>, true},
        {"LEN", 1, guarded<fnLen>, true},       {"INSTR", 2, guarded<fnInstr>, true},
        {"INSTR", 3, guarded<fnInstr>, true},   {"INSTR", 4, guarded<fnInstr>, true},
        {"ASC", 1, guarded<fnAsc>, true},       {"CHR", 1, guarded<fnChr>, true},
        {"SPACE", 1, guarded<fnSpace>, true},   {"STRING", 2, guarded<fnString>, true},
    };
    return functions;
}

}  // namespace taliv::dao::detail
