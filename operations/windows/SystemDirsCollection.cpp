/*
 * Answers where a standard folder is by two lookups in a row: a name gives an identifier, and the
 * identifier gives the value the host is asked with. The overload that takes a name only does the
 * first step and hands over to the other, which asks the host and reports its failures. Both maps
 * are filled from one table in the constructor and only read afterwards. The path itself is not
 * kept, so each call asks the host anew.
 */
#include "operations/windows/SystemDirsCollection.h"

#include <string>

#include "host/KnownFolders.h"
#include "host/Result.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/ErrorText.h"
#include "support/strings/String.h"

namespace {

constexpr const char* kGetDirectoryLocation = "SystemDirsCollection::getDirectory";

// Few entries, looked up often: the tables' usual sizing.
constexpr uint32_t kMapSize = 10;
constexpr float kMapMaximumLoad = 0.8f;
constexpr float kMapMinimumLoad = 0.25f;

struct SystemDirectory {
    int32_t id;
    const char* name;
    int32_t shellFolder;
};

// The identifier links the two maps, so it must be unique: "APPDATA" leads to 3 in the first map,
// and 3 to host::kFolderAppData in the second.
constexpr SystemDirectory kSystemDirectories[] = {
    {1, "PROGRAM_FILES", host::kFolderProgramFiles},
    {2, "PROGRAM_FILES_COMMON", host::kFolderProgramFilesCommon},
    {3, "APPDATA", host::kFolderAppData},
    {4, "LOCAL_APPDATA", host::kFolderLocalAppData},
    {5, "COMMON_APPDATA", host::kFolderCommonAppData},
    {6, "DOCUMENTS", host::kFolderDocuments},
    {7, "COMMON_DOCUMENTS", host::kFolderCommonDocuments},
};

}  // namespace

std::atomic<int> SystemDirsCollection::constructions_{0};

SystemDirsCollection::SystemDirsCollection()
    : names_(kMapSize, kMapMaximumLoad, kMapMinimumLoad), shellFolders_(kMapSize, kMapMaximumLoad, kMapMinimumLoad) {
    for (const SystemDirectory& directory : kSystemDirectories) {
        (void)names_.insert(directory.name, directory.id);
        (void)shellFolders_.insert(directory.id, directory.shellFolder);
    }
    ++constructions_;
}

SystemDirsCollection& SystemDirsCollection::instance() {
    // Never destroyed, so that code running while the process ends may still ask.
    static SystemDirsCollection* const collection = new SystemDirsCollection();
    return *collection;
}

void SystemDirsCollection::getDirectory(ErrorChain** error, const char* name, String* path, int flags) const {
    if (name == nullptr || *name == '\0') {
        makeError(error, kGetDirectoryLocation, -1, "Empty system directory string ID");
        return;
    }
    const uint32_t at = names_.find(name);
    // The map answers its capacity, an index past its last entry, when the key is not there;
    // entryAt must not be called with it.
    if (at == names_.capacity()) {
        makeError(error, kGetDirectoryLocation, -2, "Unknown system directory string ID: %s", name);
        return;
    }
    getDirectory(error, names_.entryAt(at).value(), path, flags);
}

void SystemDirsCollection::getDirectory(ErrorChain** error, int id, String* path, int flags) const {
    const uint32_t at = shellFolders_.find(id);
    if (at == shellFolders_.capacity()) {
        makeError(error, kGetDirectoryLocation, -2, "Unknown system directory ID: %d", id);
        return;
    }
    int32_t query = shellFolders_.entryAt(at).value();
    // The request to create the folder travels in the same integer as the folder's own value, as
    // an added bit.
    if ((flags & kCreateDirectory) != 0) query |= host::kKnownFolderCreate;
    std::string folder;
    const host::Result found = host::knownFolderPath(query, folder);
    if (!found.ok()) {
        // The host's error code becomes a result code first, so that the error's number and its
        // text come from the same value.
        const int32_t result = host::resultFromError(found.code);
        const String text = formatWindowsError(static_cast<uint32_t>(result));
        makeError(error, kGetDirectoryLocation, result, "Failed obtaining system directory: %s",
                  text.c_str() != nullptr && *text.c_str() != '\0' ? text.c_str() : "<Unknown>");
        return;
    }
    String answer = String::fromCString(folder.c_str());
    if (answer.c_str() == nullptr) {
        ErrorChain::assign(error, ErrorChain::outOfMemory());
        return;
    }
    // A null path is allowed: the call then only checks that the folder can be had, or makes it
    // with kCreateDirectory.
    if (path != nullptr) *path = std::move(answer);
    // Success also drops an error that the caller's pointer still held from before.
    ErrorChain::release(error);
}
