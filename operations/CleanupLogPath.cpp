/*
 * Joins the common program files folder, a maker's folder and the log's name into one path, the
 * folder's spelling depending on which query answered.
 */
#include "operations/CleanupLogPath.h"

#include <string>

#include "host/KnownFolders.h"

namespace {

// Separators stand at both ends, since the pieces are joined as they are.
constexpr const char* kMakerFolder = "\\OstraGroup\\";
constexpr const char* kOtherMakerFolder = "\\Ostra Group\\";
constexpr const char* kLogFileName = "ostra_installs_cleanup.log";

}  // namespace

String getCleanupLogPath() {
    constexpr int32_t query = host::kFolderProgramFilesCommon | host::kKnownFolderCreate;
    std::string folder;
    const char* maker = kMakerFolder;
    if (!host::knownFolderPath(query, folder).ok()) {
        if (!host::knownFolderPath(query, folder).ok()) return String("");
        maker = kOtherMakerFolder;
    }
    return String((folder + maker + kLogFileName).c_str());
}
