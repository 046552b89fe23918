#include "platform/system_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>

namespace taliv {
namespace {

class Converter {
  public:
    Converter(const char* from, const char* to) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; stops at the first byte that is not text in the source code
    // set (left in `in`) or at the end. False on any other failure.
    bool convert(std::string_view& in, std::string& out) {
        char* inPtr = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        while (inLeft > 0) {
            char buffer[256];
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(buffer, sizeof buffer - outLeft);
            if (rc != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            in = std::string_view(inPtr, inLeft);
            return errno == EILSEQ || errno == EINVAL;
        }
        in = {};
        return true;
    }

  private:
    iconv_t cd_;
};

}  // namespace

std::optional<std::string> convertCodeSet(std::string_view text, const char* from, const char* to) {
    Converter converter(from, to);
    if (!converter.valid())
        return std::nullopt;
    std::string out;
    if (!converter.convert(text, out) || !text.empty())
        return std::nullopt;
    return out;
}

std::string cp1252FromSystemText(std::string_view text, const char* codeSet) {
    if (codeSet == nullptr)
        codeSet = nl_langinfo(CODESET);
    // Characters CP1252 lacks are transliterated, '?' when nothing is near.
    Converter converter(codeSet, "CP1252//TRANSLIT");
    std::string out;
    if (!converter.valid()) {
        for (char c : text)
            out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
        return out;
    }
    while (!text.empty() && converter.convert(text, out)) {
        if (!text.empty()) {
            out += '?';  // a byte that is not text in the code set
            text.remove_prefix(1);
        }
    }
    return out;
}

}  // namespace taliv
