// The run-time error of the system: a number, a Portuguese description and the routine that
// raised it. "Trapping errors" catches it; "the current error" is the one being handled.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace taliv {

// Error numbers raised by the run time itself; the engine's own numbers live in db/engine.
namespace err {
inline constexpr int32_t kInvalidCall = 5;
inline constexpr int32_t kOverflow = 6;
inline constexpr int32_t kOutOfMemory = 7;
inline constexpr int32_t kSubscriptOutOfRange = 9;
inline constexpr int32_t kDivisionByZero = 11;
inline constexpr int32_t kTypeMismatch = 13;
inline constexpr int32_t kBadFileNameOrNumber = 52;
inline constexpr int32_t kFileNotFound = 53;
inline constexpr int32_t kFileAlreadyOpen = 55;
inline constexpr int32_t kDeviceIo = 57;
inline constexpr int32_t kFileAlreadyExists = 58;
inline constexpr int32_t kDiskFull = 61;
inline constexpr int32_t kTooManyFiles = 67;
inline constexpr int32_t kPermissionDenied = 70;
inline constexpr int32_t kPathFileAccess = 75;
inline constexpr int32_t kPathNotFound = 76;
inline constexpr int32_t kObjectNotSet = 91;
inline constexpr int32_t kInvalidUseOfNull = 94;
inline constexpr int32_t kFileNotLoaded = 48;  // a library or one of its entry points is missing
inline constexpr int32_t kEntryPointNotFound = 453;
inline constexpr int32_t kItemNotFound = 3265;
}  // namespace err

// The Portuguese description of a run-time error number; "Erro definido pelo aplicativo ou
// pelo objeto" for numbers the catalogue does not know.
std::string errorDescription(int32_t number);

class RuntimeError : public std::runtime_error {
public:
    // Description taken from the catalogue.
    RuntimeError(int32_t number, std::string source = {});
    RuntimeError(int32_t number, std::string description, std::string source);

    int32_t number() const { return number_; }
    const std::string& description() const { return description_; }
    const std::string& source() const { return source_; }

private:
    int32_t number_;
    std::string description_;
    std::string source_;
};

}  // namespace taliv
