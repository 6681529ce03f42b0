#include "host/Pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/CommandLine.h"
#include "host/PathMapping.h"
#include "host/posix/Spawn.h"

namespace host {

namespace {

// The programs behind open pipes, so that closing a stream can wait for its program.
struct PipeTable {
    std::mutex mutex;
    std::unordered_map<std::FILE*, pid_t> programs;

    static PipeTable& instance() {
        static PipeTable* table = new PipeTable;  // never destroyed: pipes may close at exit
        return *table;
    }
};

struct WriteEnd {
    int fd;
};

// Writes with SIGPIPE held back for this thread, so that a program that has stopped reading
// gives EPIPE, as Windows reports a broken pipe, instead of ending the whole process. A SIGPIPE
// that this write raised is taken off again before the mask is restored.
ssize_t writeToPipe(void* cookie, const char* buffer, size_t size) {
    int fd = static_cast<WriteEnd*>(cookie)->fd;
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;

    size_t done = 0;
    int err = 0;
    while (done < size) {
        ssize_t n = ::write(fd, buffer + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += size_t(n);
    }
    if (err == EPIPE && !alreadyPending) {
        struct timespec none = {0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (err != 0 && done == 0) {
        errno = err;
        return -1;
    }
    return static_cast<ssize_t>(done);
}

int closeWriteEnd(void* cookie) {
    WriteEnd* end = static_cast<WriteEnd*>(cookie);
    int rc = ::close(end->fd);
    delete end;
    return rc == 0 ? 0 : -1;
}

std::FILE* streamOnWriteEnd(int fd) {
    WriteEnd* cookie = new (std::nothrow) WriteEnd{fd};
    if (cookie == nullptr) {
        ::close(fd);
        errno = ENOMEM;
        return nullptr;
    }
    cookie_io_functions_t functions{nullptr, writeToPipe, nullptr, closeWriteEnd};
    std::FILE* stream = ::fopencookie(cookie, "w", functions);
    if (stream == nullptr) {
        int err = errno;
        closeWriteEnd(cookie);
        errno = err;
    }
    return stream;
}

}  // namespace

std::FILE* openPipe(std::string_view commandLine, const char* mode, std::string_view workingDirectory) {
    if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w')) {
        errno = EINVAL;
        return nullptr;
    }
    for (const char* m = mode + 1; *m != '\0'; ++m) {
        if (*m != 'b' && *m != 't') {
            errno = EINVAL;
            return nullptr;
        }
    }
    std::vector<std::string> words = splitCommandLine(commandLine);
    // A zero byte would end a word early for the system: the program or an argument would be
    // another than the line names.
    if (words.empty() || words[0].empty() || !checkPathName(commandLine).ok()) {
        errno = EINVAL;
        return nullptr;
    }
    std::string directory;
    if (!workingDirectory.empty()) {
        if (!resolvePath(workingDirectory, directory).ok()) {
            errno = EINVAL;
            return nullptr;
        }
        struct stat st;
        if (::stat(directory.c_str(), &st) != 0) return nullptr;
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return nullptr;
        }
    }
    const bool reading = mode[0] == 'r';
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return nullptr;
    int ours = reading ? ends[0] : ends[1];
    int theirs = reading ? ends[1] : ends[0];
    SpawnRequest request;
    request.arguments = std::move(words);
    request.directory = std::move(directory);
    request.streams[reading ? STDOUT_FILENO : STDIN_FILENO] = ChildStream{ChildStream::Descriptor, theirs};
    pid_t pid = -1;
    int err = spawnProgram(request, pid);
    ::close(theirs);
    if (err != 0) {
        ::close(ours);
        errno = err;
        return nullptr;
    }

    std::FILE* stream = reading ? ::fdopen(ours, "r") : streamOnWriteEnd(ours);
    if (stream == nullptr) {
        err = errno;
        if (reading) ::close(ours);
        collectInBackground(pid);
        errno = err;
        return nullptr;
    }
    PipeTable& table = PipeTable::instance();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.programs[stream] = pid;
    return stream;
}

int closePipe(std::FILE* pipe) {
    pid_t pid = -1;
    {
        PipeTable& table = PipeTable::instance();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto found = table.programs.find(pipe);
        if (found != table.programs.end()) {
            pid = found->second;
            table.programs.erase(found);
        }
    }
    if (pid < 0) {
        errno = EINVAL;
        return -1;
    }
    // The stream goes first, so that a program still reading its input sees the end of it.
    std::fclose(pipe);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return exitCodeOfStatus(status);
}

}  // namespace host
