#include "host/posix/ChangeHook.h"

#ifdef OSTRA_TEST_HOOKS

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

namespace host {

namespace {

struct ChangeHookSettings {
    std::string trace;
    uint64_t crashAt = 0;
    uint64_t count = 0;
    std::mutex mutex;

    ChangeHookSettings() {
        if (const char* path = std::getenv("OSTRA_HOST_CHANGE_TRACE"); path != nullptr) trace = path;
        if (const char* at = std::getenv("OSTRA_HOST_CRASH_AT"); at != nullptr && *at != '\0') {
            char* end = nullptr;
            const unsigned long long n = std::strtoull(at, &end, 10);
            if (end != nullptr && *end == '\0') crashAt = n;
        }
    }
};

ChangeHookSettings& settings() {
    // Never destroyed: threads still at work while the process ends may change files too.
    static ChangeHookSettings* made = new ChangeHookSettings;
    return *made;
}

// The whole line in one write of its own, straight to the system, so that the trace never
// announces itself and lines of several processes sharing a file never mix.
void appendLine(const std::string& file, const std::string& line) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
}

}  // namespace

void beforeChange(const char* call, std::string_view path) {
    ChangeHookSettings& s = settings();
    if (s.trace.empty() && s.crashAt == 0) return;
    std::lock_guard<std::mutex> lock(s.mutex);
    const uint64_t n = ++s.count;
    if (!s.trace.empty()) {
        std::string line = std::to_string(n);
        line += '\t';
        line += call;
        line += '\t';
        line.append(path);
        line += '\n';
        appendLine(s.trace, line);
    }
    if (n == s.crashAt) ::kill(::getpid(), SIGKILL);
}

}  // namespace host

#endif
