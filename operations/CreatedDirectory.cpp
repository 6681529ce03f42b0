#include "operations/CreatedDirectory.h"

#include <optional>
#include <string>

#include "host/File.h"
#include "model/InstallerUI.h"
#include "support/errors/HostError.h"
#include "support/errors/MessageList.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/Paths.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

int32_t CreatedDirectory::remove(InstallerUI* ui, MessageList* messages,
                                 const InstallerFileUtils::ProtectedFolders* folders) const {
    const char* text = path.c_str();
    if (text == nullptr || text[0] == '\0' || levels <= 0) return 0;
    std::optional<InstallerFileUtils::ProtectedFolders> own;
    if (folders == nullptr) folders = &own.emplace();

    std::string level(text);
    int32_t failed = 0;
    if (!isSeparator(level.back())) failed |= removeLevel(level.c_str(), ui, messages, folders);
    int32_t left = levels;
    for (size_t end = level.size(); end > 0 && left > 0; --end) {
        if (!isSeparator(level[end - 1])) continue;
        --left;
        level.resize(end - 1);
        failed |= removeLevel(level.c_str(), ui, messages, folders);
    }
    return failed;
}

int32_t CreatedDirectory::removeLevel(const char* path, InstallerUI* ui, MessageList* messages,
                                      const InstallerFileUtils::ProtectedFolders* folders) {
    if (path == nullptr || path[0] == '\0') return 0;
    // The machine's own folders are there before any installation and stay after it, also when
    // a record (a log from a machine where one was missing, or a damaged one) names them.
    const bool protectedFolder =
        folders != nullptr ? folders->contains(path) : InstallerFileUtils::isProtectedFolder(path);
    if (protectedFolder) return 0;
    if (ui != nullptr) ui->pumpEvents();
    // Gone already (a level the installation counted but never made, or one the user removed)
    // is as good as removed; a directory that holds anything stays with everything in it.
    const host::Result removed = host::removeDirectory(path);
    const bool failed = !removed.ok() && pathExists(path);
    std::string text = std::string(failed ? "FAILED to remove " : "Remove ") + path;
    if (failed) text += ": " + HostErrorText(removed).line();
    if (ui != nullptr) ui->appendLog(text.c_str(), false);
    if (failed && messages != nullptr) (void)messages->add(text.c_str());
    return failed ? 1 : 0;
}
