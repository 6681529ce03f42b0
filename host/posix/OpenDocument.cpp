#include "host/OpenDocument.h"

#include <cerrno>
#include <optional>
#include <string>

#include "host/Environment.h"
#include "host/File.h"
#include "host/PathMapping.h"
#include "host/posix/Spawn.h"

namespace host {

namespace {

// A scheme is a letter and at least one more letter, digit, "+", "-" or "."; a single letter
// before the colon is a drive.
bool beginsWithScheme(std::string_view target) {
    size_t colon = target.find(':');
    if (colon == std::string_view::npos || colon < 2) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(target[0])) return false;
    for (size_t i = 1; i < colon; ++i) {
        char c = target[i];
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace

Result openDocument(std::string_view target) {
    if (target.empty()) return Result::error(kErrorInvalidParameter);
    std::string argument(target);
    if (!beginsWithScheme(target)) {
        FileInfo info;
        Result found = getFileInfo(target, info);
        if (!found.ok()) return found;
        // Always an absolute path, so never one that the opener could take for an option.
        argument = nativePath(target);
    }

    std::optional<std::string> chosen = getEnv(kOpenerVariable);
    const bool ownOpener = chosen && !chosen->empty();
    SpawnRequest request;
    request.arguments = {ownOpener ? *chosen : std::string("xdg-open"), argument};
    request.hostProgram = true;
    // The opener has nothing to read from the installer's console.
    request.streams[0].kind = ChildStream::Close;
    pid_t pid = -1;
    int err = spawnProgram(request, pid);
    if (err == ENOENT && !ownOpener) return Result::error(kErrorNoAssociation, target);
    if (err != 0) return Result::fromErrno(err, request.arguments[0]);
    collectInBackground(pid);
    return Result::success();
}

}  // namespace host
