#include "host/StdioFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "host/PathMapping.h"
#include "host/posix/ChangeHook.h"

namespace host {

namespace {

struct TextStream {
    std::FILE* file;  // the file itself, in binary mode
};

// Reads a piece and turns each CR LF in it into LF; a CR at the end of the piece looks at the
// next byte of the file. Never returns 0 before the end, as that would read as the end.
ssize_t readText(void* cookie, char* buffer, size_t size) {
    std::FILE* file = static_cast<TextStream*>(cookie)->file;
    size_t got = std::fread(buffer, 1, size, file);
    if (got == 0) return std::ferror(file) ? -1 : 0;
    size_t kept = 0;
    for (size_t i = 0; i < got; ++i) {
        if (buffer[i] == '\r') {
            if (i + 1 < got) {
                if (buffer[i + 1] == '\n') continue;
            } else {
                int next = std::getc(file);
                if (next == '\n') {
                    buffer[kept++] = '\n';
                    continue;
                }
                if (next != EOF) std::ungetc(next, file);
            }
        }
        buffer[kept++] = buffer[i];
    }
    return static_cast<ssize_t>(kept);
}

// Writes the bytes with CR LF for every LF. Returns the bytes taken from the buffer, 0 on an
// error (the stream then reports it).
ssize_t writeText(void* cookie, const char* buffer, size_t size) {
    std::FILE* file = static_cast<TextStream*>(cookie)->file;
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (buffer[i] != '\n') continue;
        if (std::fwrite(buffer + start, 1, i - start, file) != i - start) return 0;
        if (std::fwrite("\r\n", 1, 2, file) != 2) return 0;
        start = i + 1;
    }
    if (std::fwrite(buffer + start, 1, size - start, file) != size - start) return 0;
    return static_cast<ssize_t>(size);
}

int seekText(void* cookie, off64_t* offset, int whence) {
    std::FILE* file = static_cast<TextStream*>(cookie)->file;
    if (::fseeko(file, *offset, whence) != 0) return -1;
    off_t position = ::ftello(file);
    if (position < 0) return -1;
    *offset = position;
    return 0;
}

int closeText(void* cookie) {
    TextStream* stream = static_cast<TextStream*>(cookie);
    int rc = std::fclose(stream->file);
    delete stream;
    return rc == 0 ? 0 : -1;
}

// The stream of a file opened to be written ("w" or "a"): one that is made is 0644 whatever the
// umask, one that was there keeps its mode; exclusive makes only a new one.
std::FILE* openForWriting(const std::string& native, bool append, bool update, bool exclusive,
                          const std::string& systemMode) {
    const int access = (update ? O_RDWR : O_WRONLY) | O_CLOEXEC | (append ? O_APPEND : 0);
    int fd = ::open(native.c_str(), access | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
        if (::fchmod(fd, 0644) != 0) {
            const int err = errno;
            ::close(fd);
            errno = err;
            return nullptr;
        }
    } else {
        if (errno != EEXIST || exclusive) return nullptr;
        fd = ::open(native.c_str(), access | (append ? 0 : O_TRUNC));
        if (fd < 0) return nullptr;
    }
    std::FILE* file = ::fdopen(fd, systemMode.c_str());
    if (file == nullptr) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return file;
}

}  // namespace

std::FILE* openStdioFile(std::string_view path, const char* mode) {
    std::string native;
    if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') || path.empty() ||
        !resolvePath(path, native).ok()) {
        errno = EINVAL;
        return nullptr;
    }
    std::string systemMode(1, mode[0]);
    bool binary = false;
    bool update = false;
    bool exclusive = false;
    for (const char* m = mode + 1; *m != '\0' && *m != ','; ++m) {
        if (*m == 'b') binary = true;
        if (*m == '+') update = true;
        if (*m == 'x') exclusive = true;
    }
    if (update) systemMode.insert(1, "+");
    // Only the open is seen: what a stream writes goes out when its buffer is flushed.
    if (update || mode[0] != 'r') beforeChange("fopen", path);
    std::FILE* file = mode[0] == 'r' ? std::fopen(native.c_str(), systemMode.c_str())
                                     : openForWriting(native, mode[0] == 'a', update, exclusive, systemMode);
    if (file == nullptr || binary) return file;

    TextStream* cookie = new (std::nothrow) TextStream{file};
    if (cookie == nullptr) {
        std::fclose(file);
        errno = ENOMEM;
        return nullptr;
    }
    cookie_io_functions_t functions{readText, writeText, seekText, closeText};
    std::FILE* text = ::fopencookie(cookie, systemMode.c_str(), functions);
    if (text == nullptr) {
        int err = errno;
        closeText(cookie);
        errno = err;
    }
    return text;
}

}  // namespace host
