#include "host/posix/Spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <thread>

#include "host/Environment.h"
#include "host/PathMapping.h"

namespace host {

namespace {

// The program that a name without a separator stands for: the first executable file of that
// name in the directories of PATH as the host's environment has it (an empty entry is the working
// directory), or the C library's default directories without PATH. Empty, with err set, when
// there is none: EACCES when one was found that may not be run, else ENOENT.
std::string findInPath(const std::string& name, int& err) {
    std::optional<std::string> path = getEnv("PATH");
    std::string directories = path ? *path : "/bin:/usr/bin";
    err = ENOENT;
    size_t start = 0;
    while (start <= directories.size()) {
        size_t end = directories.find(':', start);
        if (end == std::string::npos) end = directories.size();
        std::string directory = directories.substr(start, end - start);
        std::string candidate = (directory.empty() ? std::string(".") : directory) + "/" + name;
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            err = EACCES;
        }
        start = end + 1;
    }
    return std::string();
}

// The system ends every text at a zero byte: the program would get other words than it was given.
bool holdsZeroByte(const std::vector<std::string>& texts) {
    for (const std::string& t : texts)
        if (t.find('\0') != std::string::npos) return true;
    return false;
}

std::vector<char*> pointersTo(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const std::string& t : texts) pointers.push_back(const_cast<char*>(t.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

int addStreamActions(posix_spawn_file_actions_t& actions, const SpawnRequest& request) {
    for (int target = 0; target < 3; ++target) {
        const ChildStream& stream = request.streams[target];
        int err = 0;
        if (stream.kind == ChildStream::Close)
            err = posix_spawn_file_actions_addclose(&actions, target);
        else if (stream.kind == ChildStream::Descriptor)
            err = posix_spawn_file_actions_adddup2(&actions, stream.fd, target);
        if (err != 0) return err;
    }
    // A descriptor the caller opened for itself (a log, another program's pipe) must not stay
    // open in the program: a pipe would then never see its end.
    int err = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (err == 0 && !request.directory.empty())
        err = posix_spawn_file_actions_addchdir_np(&actions, request.directory.c_str());
    return err;
}

// A thread that blocks some signals, or a process that ignores SIGPIPE, must not hand that on:
// the program starts as a program started from nothing would.
int setSignalAttributes(posix_spawnattr_t& attributes) {
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    int err = posix_spawnattr_setsigmask(&attributes, &none);
    if (err == 0) err = posix_spawnattr_setsigdefault(&attributes, &defaults);
    if (err == 0) err = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    return err;
}

}  // namespace

int spawnProgram(const SpawnRequest& request, pid_t& pid) {
    if (request.arguments.empty() || request.arguments[0].empty()) return ENOENT;
    if (holdsZeroByte(request.arguments) || (request.environment != nullptr && holdsZeroByte(*request.environment)))
        return EINVAL;
    const std::string& program = request.arguments[0];
    const bool named = program.find_first_of("/\\") != std::string::npos;
    int err = 0;
    std::string native = !named ? findInPath(program, err) : request.hostProgram ? program : nativePath(program);
    if (native.empty()) return err != 0 ? err : ENOENT;
    // The child changes its directory before it starts the program, but a relative program is
    // meant from the caller's directory.
    if (native[0] != '/' && !request.directory.empty()) {
        char here[4096];
        if (::getcwd(here, sizeof here) == nullptr) return errno;
        native = std::string(here) + "/" + native;
    }

    std::vector<std::string> hostEnvironment;
    if (request.environment == nullptr) hostEnvironment = environmentVector();
    const std::vector<std::string>& environment =
        request.environment != nullptr ? *request.environment : hostEnvironment;
    std::vector<char*> argv = pointersTo(request.arguments);
    std::vector<char*> envp = pointersTo(environment);

    posix_spawn_file_actions_t actions;
    err = posix_spawn_file_actions_init(&actions);
    if (err != 0) return err;
    posix_spawnattr_t attributes;
    err = posix_spawnattr_init(&attributes);
    if (err != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return err;
    }
    err = addStreamActions(actions, request);
    if (err == 0) err = setSignalAttributes(attributes);
    if (err == 0) err = posix_spawn(&pid, native.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return err;
}

void collectInBackground(pid_t pid) {
    auto collect = [pid] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    };
    try {
        std::thread(collect).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the ended program stays in the process table until this process
        // ends, which is all it costs.
    }
}

int exitCodeOfStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace host
