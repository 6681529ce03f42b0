// Results of host operations: a Windows-style error number and an English message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// Windows error numbers reported by the host. The support library wraps them into
// error chains; callers compare against these names, never against errno.
enum ErrorCode : uint32_t {
    kErrorSuccess = 0,
    kErrorInvalidFunction = 1,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorTooManyOpenFiles = 4,
    kErrorAccessDenied = 5,
    kErrorInvalidHandle = 6,
    kErrorNotEnoughMemory = 8,
    kErrorBadEnvironment = 10,
    kErrorBadFormat = 11,
    kErrorInvalidData = 13,
    kErrorNotSameDevice = 17,
    kErrorWriteProtect = 19,
    kErrorNotReady = 21,
    kErrorSeek = 25,
    kErrorSharingViolation = 32,
    kErrorLockViolation = 33,
    kErrorHandleEof = 38,
    kErrorNotSupported = 50,
    kErrorFileExists = 80,
    kErrorInvalidParameter = 87,
    kErrorBrokenPipe = 109,
    kErrorDiskFull = 112,
    kErrorCallNotImplemented = 120,
    kErrorInsufficientBuffer = 122,
    kErrorInvalidName = 123,
    kErrorNegativeSeek = 131,
    kErrorDirNotEmpty = 145,
    kErrorBadPathname = 161,
    kErrorBusy = 170,
    kErrorAlreadyExists = 183,
    kErrorBadExeFormat = 193,
    kErrorFilenameTooLong = 206,
    kErrorFileTooLarge = 223,
    kErrorNoData = 232,
    kErrorMoreData = 234,
    kErrorWaitTimeout = 258,
    kErrorNoMoreItems = 259,
    kErrorDirectory = 267,
    kErrorUntrustedMountPoint = 448,  // a link of another user on the way to a file
    kErrorStoppedOnSymlink = 681,     // a link where a file was to be
    kErrorRegistryCorrupt = 1015,
    kErrorKeyDeleted = 1018,
    kErrorServiceDisabled = 1058,
    kErrorIoDevice = 1117,
    kErrorNoAssociation = 1155,
    kErrorCancelled = 1223,
    kErrorPrivilegeNotHeld = 1314,
    kErrorFileCorrupt = 1392,
    kErrorNoSystemResources = 1450,
    kErrorTimeout = 1460,
    kErrorCantResolveFilename = 1921,
};

// A Windows error number as the result code that the shell and COM calls give for it: the
// number in the low 16 bits with the failure bit and the Windows facility above it (0x800700xx),
// so it is negative; success stays 0.
constexpr uint32_t kWindowsResultBase = 0x80070000u;
constexpr int32_t resultFromError(uint32_t code) {
    return code == kErrorSuccess ? 0 : static_cast<int32_t>((code & 0xffffu) | kWindowsResultBase);
}

// The English text of a Windows error number ("Unknown error." for numbers the table lacks);
// a result code made by resultFromError has its number's text.
const char* errorText(uint32_t code);
// The same text, or null for numbers the table lacks, for callers that show nothing then.
const char* findErrorText(uint32_t code);

// Translates a POSIX errno value into the Windows error number with the same meaning.
uint32_t errorFromErrno(int err);
// The way back, as the C runtime sets errno after a failed system call: the POSIX errno value
// that means the Windows error number (EINVAL for a number without one, 0 for success).
int errnoFromError(uint32_t code);

struct Result {
    uint32_t code = kErrorSuccess;
    // What the failed call concerned (a path, a key), as the host names it; empty when nothing.
    std::string detail;
    // The detail and ": " when there is one, then the code's English text; empty on success.
    std::string message;

    bool ok() const { return code == kErrorSuccess; }

    static Result success() { return Result(); }
    static Result error(uint32_t code, std::string_view detail = {});
    static Result fromErrno(int err, std::string_view detail = {});
};

}  // namespace host
