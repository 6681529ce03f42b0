// The new file that takes the place of an old one whole: replaceFileContents and the registry's
// hive writes. Used only inside the host layer.
//
// The file is made without a name in the target's directory (O_TMPFILE), so a writer that dies
// while it fills the file leaves nothing behind; it gets a short name of its own only at the
// commit, just before that name is renamed over the target. Where the file system cannot make
// unnamed files, the name is given at once. The test hook of File.h (setReplaceFaultHook) is
// asked before every step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/Result.h"
#include "host/posix/Descriptor.h"

namespace host {

class ReplacementFile {
public:
    ReplacementFile() = default;
    // A file that was not committed goes with its name, if it had one.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Makes the new file in the native directory. Its name, when it gets one, is namePrefix,
    // seven random letters and digits, and ".tmp"; the prefix holds no separator.
    Result create(const std::string& directory, std::string_view namePrefix);
    // The same in the directory held open at dirFd, whose native path directory is (for
    // messages); the names of commit are then relative to it. AT_FDCWD is the call above.
    Result create(int dirFd, const std::string& directory, std::string_view namePrefix);
    // Instead of a new file, a second name of the native source in the directory, under the
    // same pattern of names, for commit to rename over the target: nothing is copied. Fails with
    // kErrorNotSameDevice where the file system cannot give the source a name there (another
    // volume, no hard links); the hook is asked as for create.
    Result createLink(int dirFd, const std::string& directory, std::string_view namePrefix, const std::string& source);
    // Has the file system place size bytes at once, ahead of the writes (a hint: a system that
    // cannot is not asked again). Written data then needs no place found for it later, which a
    // rename over an existing file would otherwise wait for.
    void reserve(uint64_t size);
    // Writes every byte; the detail names the file in errors.
    Result write(std::string_view bytes, std::string_view detail);
    // Writes the file through to the disk.
    Result flush(std::string_view detail);
    // For the mode, the owner and a look at what was written.
    int descriptor() const { return fd_.get(); }

    // Renames the file over the native target (in the same directory; a name in it when the
    // directory was given open), which a reader then
    // sees whole; the directory is flushed after, unless flushDirectory is false. On failure the
    // file is gone again and the target is as it was.
    Result commit(const std::string& target, std::string_view detail, bool flushDirectory = true);

private:
    Result giveName();
    Result begin(int dirFd, const std::string& directory, std::string_view namePrefix);

    Descriptor fd_;
    int dirFd_ = -1;
    std::string directory_;
    std::string prefix_;
    std::string name_;  // once the file has a name: the native path, or the name in dirFd_
    bool committed_ = false;
};

// The answer of the test hook of File.h for the step: success without a hook. For the other
// writes of whole files in the host, which the hook fails as it fails a replacement.
Result askReplaceHook(ReplaceStep step);

// Whether a file name has the form that ReplacementFile gives its files with this prefix, so
// that a writer that holds a lock over every other writer can remove the ones a dead writer
// left behind.
bool isReplacementName(std::string_view name, std::string_view namePrefix);

}  // namespace host
