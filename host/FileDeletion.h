// Deletes files one after another as deleteFile does (File.h), with the same results, holding
// open the folder on a drive that the last one's walk reached: a file whose path is the same up
// to its last separator is deleted by its name in that folder, without a new walk or look-up, so
// that a run of files in one folder costs the system one call a file. The folder held stays the
// one the walk reached, whatever its path becomes meanwhile; a name missing there, or any other
// failure, is tried again as deleteFile tries it (the other spellings of the path among them),
// and the change hook of a test build hears of each file once.
#pragma once

#include <string>
#include <string_view>

#include "host/Result.h"

namespace host {

class FileDeletion {
public:
    FileDeletion() = default;
    ~FileDeletion();
    FileDeletion(const FileDeletion&) = delete;
    FileDeletion& operator=(const FileDeletion&) = delete;

    Result deleteFile(std::string_view path);

private:
    int folderFd_ = -1;
    // The engine path of the folder held, as the paths spell it, and the machine root then.
    std::string folder_;
    std::string root_;
};

}  // namespace host
