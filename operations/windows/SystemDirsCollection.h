// The machine's standard folders by the names the install description uses for them
// (PROGRAM_FILES, APPDATA, ...): each name stands for a folder identifier, and each identifier
// for the shell's folder whose current path is asked for.
#pragma once

#include <atomic>
#include <cstdint>

#include "support/containers/IntHashMap.h"
#include "support/containers/StringHashMap.h"

struct ErrorChain;
class String;

class SystemDirsCollection {
public:
    // getDirectory's flag: a folder that does not exist yet is made, and the folders above it.
    static constexpr int kCreateDirectory = 0x1;

    // The one object of the process, built on the first call (by one thread however many make
    // it at once) and kept until the process ends.
    static SystemDirsCollection& instance();

    // The folder of that name (compared with case) without a closing separator into path.
    // Errors: -1 for a null or empty name, -2 for a name that is not one of the folders, or
    // the failure of the identifier's lookup. path is left as it was on any error.
    void getDirectory(ErrorChain** error, const char* name, String* path, int flags) const;
    // The folder of that identifier (1 to 7). Errors: -2 for another identifier; the shell's
    // result code when it cannot give the folder (or cannot make it, with kCreateDirectory).
    void getDirectory(ErrorChain** error, int id, String* path, int flags) const;

    // The maps the lookups go through: name to identifier, identifier to the shell's value.
    const StringHashMap<int32_t>& names() const { return names_; }
    const IntHashMap& shellFolders() const { return shellFolders_; }
    // How many objects were ever built: 1 once instance() has been called.
    static int constructions() { return constructions_.load(); }

private:
    SystemDirsCollection();
    ~SystemDirsCollection() = delete;
    SystemDirsCollection(const SystemDirsCollection&) = delete;
    SystemDirsCollection& operator=(const SystemDirsCollection&) = delete;

    StringHashMap<int32_t> names_;
    IntHashMap shellFolders_;
    static std::atomic<int> constructions_;
};
