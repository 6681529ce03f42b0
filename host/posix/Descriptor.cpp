/*
 * Closes owned descriptors, writes whole buffers and flushes directories through short-lived
 * descriptors of their own.
 */
#include "host/posix/Descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace host {

// fd must not be the number already held: it would be closed and then kept.
void Descriptor::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

Result writeAll(int fd, const void* bytes, size_t size, size_t& written, std::string_view detail) {
    const char* in = static_cast<const char*>(bytes);
    written = 0;
    while (written < size) {
        // With size 10 and 4 bytes taken, the next turn writes 6 from in + 4.
        ssize_t n = ::write(fd, in + written, size - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Result::fromErrno(errno, detail);
        }
        if (n == 0) return Result::error(kErrorDiskFull, detail);
        written += size_t(n);
    }
    return Result::success();
}

void syncDirectory(const std::string& directory) {
    Descriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) (void)::fsync(dir.get());
}

void syncDirectoryAt(int dirFd, const std::string& directory) {
    if (dirFd == AT_FDCWD) return syncDirectory(directory);
    // fsync refuses a descriptor opened with O_PATH, so the directory is opened again for reading.
    Descriptor dir(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) (void)::fsync(dir.get());
}

}  // namespace host
