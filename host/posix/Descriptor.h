// POSIX file descriptors as the host's file code uses them: owned for a scope, written whole,
// and the flush that makes a rename durable. Used only inside the host layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/File.h"
#include "host/Result.h"

namespace host {

// Owns one descriptor (or none, -1) and closes it when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes the descriptor held and takes fd instead.
    void reset(int fd = -1);
    // Lets the descriptor go without closing it.
    void release() { fd_ = -1; }

private:
    int fd_;
};

// Opens a file as File::open does (the same dispositions, options and errors), for host code
// that hands the descriptor on. The descriptor is closed on exec; -1 on failure.
Result openDescriptor(std::string_view path, unsigned access, Disposition disposition, unsigned options, int& fd,
                      bool& existed);

// Writes every byte: a partial write is retried until all is written or the system reports an
// error; one that moves nothing is a full disk. written says how many bytes made it. The detail
// goes into the error's message.
Result writeAll(int fd, const void* bytes, size_t size, size_t& written, std::string_view detail = {});

// Flushes the directory, so that a rename into it survives a crash. Only a best effort: the
// rename has happened and cannot be undone, so a failure here is not reported.
void syncDirectory(const std::string& directory);
// The same for the directory held open at dirFd (opened for any use), or at the path for AT_FDCWD.
void syncDirectoryAt(int dirFd, const std::string& directory);

}  // namespace host
