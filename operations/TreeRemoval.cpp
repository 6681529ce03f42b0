#include "operations/TreeRemoval.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/Environment.h"
#include "host/KnownFolders.h"
#include "host/PathMapping.h"
#include "host/TemporaryFiles.h"
#include "support/tutils/files/InstallerFileUtils.h"

namespace {

// The native path in lower case (the machine's paths compare without case) with one final
// slash, so that a prefix of it is a folder that holds it.
std::string folderKey(const std::string& native) {
    std::string key = native;
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key.empty() || key.back() != '/') key += '/';
    return key;
}

bool holdsProtectedFolder(const char* directory) {
    const std::string tree = folderKey(host::nativePath(directory));
    std::vector<std::string> places;
    for (const std::string& folder : host::knownFolderPaths()) places.push_back(host::nativePath(folder));
    places.push_back(host::temporaryDirectory());
    if (std::optional<std::string> home = host::getEnv("HOME"); home && !home->empty()) places.push_back(*home);
    for (const std::string& place : places) {
        if (folderKey(place).compare(0, tree.size(), tree) == 0) return true;
    }
    return false;
}

}  // namespace

bool isRemovableTree(const char* directory) {
    if (directory == nullptr || directory[0] == '\0' || std::strchr(directory, '[') != nullptr) return false;
    return !InstallerFileUtils::isProtectedFolder(directory) && !holdsProtectedFolder(directory);
}
