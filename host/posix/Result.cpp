/*
 * Translates between the host's Windows-style error codes, POSIX errno values and English texts,
 * and builds the Result objects that carry them. A failed system call enters through fromErrno,
 * which maps the errno to a code and hands it to error; that in turn fetches the text and puts the
 * detail in front. errnoFromError goes the other way for callers that need an errno. Both mappings
 * merge several inputs into one output, so a value sent there and back may come out different.
 * Nothing here keeps state between calls.
 */
#include "host/Result.h"

#include <cerrno>

namespace host {

namespace {

// One row of the table below. The text is a string literal, so a pointer handed out by the lookups
// stays valid as long as the program runs and must not be freed.
struct ErrorEntry {
    uint32_t code;
    const char* text;
};

// English texts as the Windows message table gives them.
constexpr ErrorEntry kErrorTexts[] = {
    {kErrorSuccess, "The operation completed successfully."},
    {kErrorInvalidFunction, "Incorrect function."},
    {kErrorFileNotFound, "The system cannot find the file specified."},
    {kErrorPathNotFound, "The system cannot find the path specified."},
    {kErrorTooManyOpenFiles, "The system cannot open the file."},
    {kErrorAccessDenied, "Access is denied."},
    {kErrorInvalidHandle, "The handle is invalid."},
    {kErrorNotEnoughMemory, "Not enough memory resources are available to process this command."},
    {kErrorBadEnvironment, "The environment is incorrect."},
    {kErrorBadFormat, "An attempt was made to load a program with an incorrect format."},
    {kErrorInvalidData, "The data is invalid."},
    {kErrorNotSameDevice, "The system cannot move the file to a different disk drive."},
    {kErrorWriteProtect, "The media is write protected."},
    {kErrorNotReady, "The device is not ready."},
    {kErrorSeek, "The drive cannot locate a specific area or track on the disk."},
    {kErrorSharingViolation, "The process cannot access the file because it is being used by another process."},
    {kErrorLockViolation,
     "The process cannot access the file because another process has locked a portion of the file."},
    {kErrorHandleEof, "Reached the end of the file."},
    {kErrorNotSupported, "The request is not supported."},
    {kErrorFileExists, "The file exists."},
    {kErrorInvalidParameter, "The parameter is incorrect."},
    {kErrorBrokenPipe, "The pipe has been ended."},
    {kErrorDiskFull, "There is not enough space on the disk."},
    {kErrorCallNotImplemented, "This function is not supported on this system."},
    {kErrorInsufficientBuffer, "The data area passed to a system call is too small."},
    {kErrorInvalidName, "The filename, directory name, or volume label syntax is incorrect."},
    {kErrorNegativeSeek, "An attempt was made to move the file pointer before the beginning of the file."},
    {kErrorDirNotEmpty, "The directory is not empty."},
    {kErrorBadPathname, "The specified path is invalid."},
    {kErrorBusy, "The requested resource is in use."},
    {kErrorAlreadyExists, "Cannot create a file when that file already exists."},
    {kErrorBadExeFormat, "The file is not a valid Win32 application."},
    {kErrorFilenameTooLong, "The filename or extension is too long."},
    {kErrorFileTooLarge, "The file size exceeds the limit allowed and cannot be saved."},
    {kErrorNoData, "The pipe is being closed."},
    {kErrorMoreData, "More data is available."},
    {kErrorWaitTimeout, "The wait operation timed out."},
    {kErrorNoMoreItems, "No more data is available."},
    {kErrorDirectory, "The directory name is invalid."},
    {kErrorUntrustedMountPoint, "The path cannot be traversed because it contains an untrusted mount point."},
    {kErrorStoppedOnSymlink, "The create operation stopped after reaching a symbolic link."},
    {kErrorRegistryCorrupt, "The registry is corrupted."},
    {kErrorKeyDeleted, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {kErrorServiceDisabled,
     "The service cannot be started, either because it is disabled or because it has no enabled devices associated "
     "with it."},
    {kErrorIoDevice, "The request could not be performed because of an I/O device error."},
    {kErrorNoAssociation, "No application is associated with the specified file for this operation."},
    {kErrorCancelled, "The operation was canceled by the user."},
    {kErrorPrivilegeNotHeld, "A required privilege is not held by the client."},
    {kErrorFileCorrupt, "The file or directory is corrupted and unreadable."},
    {kErrorNoSystemResources, "Insufficient system resources exist to complete the requested service."},
    {kErrorTimeout, "This operation returned because the timeout period expired."},
    {kErrorCantResolveFilename, "The name of the file cannot be resolved by the system."},
};

}  // namespace

// Finds the text of a code by a linear scan and returns null for one the table lacks, which lets a
// caller tell an unknown code from a known one.
const char* findErrorText(uint32_t code) {
    // A code whose upper 16 bits equal kWindowsResultBase carries a plain code in its lower 16
    // bits, so kWindowsResultBase + kErrorAccessDenied finds "Access is denied." Any other code is
    // looked up with all its bits.
    if ((code & 0xffff0000u) == kWindowsResultBase) code &= 0xffffu;
    for (const ErrorEntry& e : kErrorTexts)
        if (e.code == code) return e.text;
    return nullptr;
}

// Like findErrorText but never null, which Result::error relies on when it appends the text to a
// std::string.
const char* errorText(uint32_t code) {
    const char* text = findErrorText(code);
    return text != nullptr ? text : "Unknown error.";
}

// Several errno values share a code where the table has no finer one. An errno without a case,
// such as EINTR, becomes kErrorInvalidFunction, so a failure is never turned into success.
uint32_t errorFromErrno(int err) {
    switch (err) {
        case 0: return kErrorSuccess;
        // ENOENT does not tell whether the last name or a directory before it is missing; both
        // become kErrorFileNotFound, and kErrorPathNotFound comes from ENOTDIR alone.
        case ENOENT: return kErrorFileNotFound;
        case ENOTDIR: return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        // The system gives EISDIR when a directory is opened for writing, which is reported here
        // as a refused access.
        case EISDIR: return kErrorAccessDenied;
        case EEXIST: return kErrorFileExists;
        case ENOTEMPTY: return kErrorDirNotEmpty;
        case ENOSPC:
        case EDQUOT: return kErrorDiskFull;
        case EFBIG: return kErrorFileTooLarge;
        case ENOMEM: return kErrorNotEnoughMemory;
        case EBADF: return kErrorInvalidHandle;
        case EINVAL: return kErrorInvalidParameter;
        case ENAMETOOLONG: return kErrorFilenameTooLong;
        case EBUSY:
        case ETXTBSY: return kErrorBusy;
        // A lock attempt that does not wait fails with EAGAIN when another holder has the lock.
        // Any other call that gives EAGAIN is reported as a lock violation too.
        case EAGAIN: return kErrorLockViolation;
        case EMFILE:
        case ENFILE: return kErrorTooManyOpenFiles;
        case EIO: return kErrorIoDevice;
        case EROFS: return kErrorWriteProtect;
        case ELOOP: return kErrorCantResolveFilename;
        case EXDEV: return kErrorNotSameDevice;
        case ESPIPE: return kErrorSeek;
        case EPIPE: return kErrorBrokenPipe;
        case ETIMEDOUT: return kErrorTimeout;
        case ENOSYS: return kErrorCallNotImplemented;
        case ENOTSUP: return kErrorNotSupported;
        case ENOEXEC: return kErrorBadExeFormat;
        case ECANCELED: return kErrorCancelled;
        default: return kErrorInvalidFunction;
    }
}

// Not an exact inverse of errorFromErrno: EPERM becomes kErrorAccessDenied and returns as EACCES,
// and ENOTDIR becomes kErrorPathNotFound and returns as ENOENT. The code is compared whole,
// without the unwrapping that findErrorText does.
int errnoFromError(uint32_t code) {
    switch (code) {
        case kErrorSuccess: return 0;
        case kErrorFileNotFound:
        case kErrorPathNotFound:
        case kErrorInvalidName:
        case kErrorBadPathname: return ENOENT;
        case kErrorAccessDenied:
        case kErrorSharingViolation:
        // POSIX has no errno for a file held by another process, so sharing and lock violations
        // join the refused accesses.
        case kErrorLockViolation: return EACCES;
        case kErrorFileExists:
        case kErrorAlreadyExists: return EEXIST;
        case kErrorDirNotEmpty: return ENOTEMPTY;
        case kErrorDirectory: return ENOTDIR;
        case kErrorDiskFull: return ENOSPC;
        case kErrorFileTooLarge: return EFBIG;
        case kErrorNotEnoughMemory: return ENOMEM;
        case kErrorInvalidHandle: return EBADF;
        case kErrorFilenameTooLong: return ENAMETOOLONG;
        case kErrorBusy: return EBUSY;
        case kErrorTooManyOpenFiles: return EMFILE;
        case kErrorIoDevice: return EIO;
        case kErrorWriteProtect: return EROFS;
        case kErrorCantResolveFilename:
        case kErrorStoppedOnSymlink: return ELOOP;
        case kErrorUntrustedMountPoint: return EACCES;
        case kErrorNotSameDevice: return EXDEV;
        case kErrorBrokenPipe: return EPIPE;
        case kErrorNotSupported: return ENOTSUP;
        // Codes without a case end here, among them some that errorFromErrno produces: ETIMEDOUT
        // becomes kErrorTimeout and comes back as EINVAL.
        default: return EINVAL;
    }
}

// Composes the message as detail, colon, text: kErrorFileNotFound with the detail "a.txt" gives
// "a.txt: The system cannot find the file specified." The detail is copied, so the caller's view
// need only last for the call.
Result Result::error(uint32_t code, std::string_view detail) {
    Result r;
    r.code = code;
    r.detail.assign(detail);
    if (!detail.empty()) {
        r.message.assign(detail);
        r.message += ": ";
    }
    // With an empty detail the message is the text alone, without a leading colon. r.code keeps
    // the code as given, even where the text was found by its lower 16 bits.
    r.message += errorText(code);
    return r;
}

// The caller must pass errno before another call can change it. An err of 0 yields kErrorSuccess,
// still with the detail and the success text in the message.
Result Result::fromErrno(int err, std::string_view detail) {
    return error(errorFromErrno(err), detail);
}

}  // namespace host
