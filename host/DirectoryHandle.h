// A directory held open, so that work done in it stays in that directory whatever happens to
// its path meanwhile: its entries are listed, deleted, removed and entered by name relative to
// the open directory, and entering a child never goes through a link. A walk down a tree that
// deletes by pattern uses it, so that a directory swapped for a link to somewhere else between
// the look at it and the walk into it is never entered.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/File.h"
#include "host/Result.h"

namespace host {

class DirectoryHandle {
public:
    DirectoryHandle() = default;
    ~DirectoryHandle();
    DirectoryHandle(DirectoryHandle&& other) noexcept;
    DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;

    // Opens the directory at the engine path, closing one held before. The path is taken as the
    // calls that write take it (File.h): on a drive a link on the way, or at the directory's own
    // name, is followed only when the effective user or root made it (kErrorUntrustedMountPoint
    // otherwise). Not a directory: kErrorDirectory; missing or empty: kErrorPathNotFound.
    Result open(std::string_view path);
    bool isOpen() const { return fd_ >= 0; }
    // The engine path it was opened with, and the names of the children entered below it
    // joined by backslashes.
    const std::string& path() const { return path_; }

    // Opens the child directory of that name into child. A child that is a link, to a
    // directory or not, or that is no directory is kErrorDirectory and never entered.
    Result openChild(std::string_view name, DirectoryHandle& child) const;
    // The entries whose names match the wildcard pattern, as listDirectory gives them.
    Result list(std::string_view pattern, std::vector<DirectoryEntry>& entries) const;
    // Deletes the file or link of that name (a link itself, never what it points to); a
    // directory is refused with kErrorAccessDenied, as the system refuses to delete one as a file.
    Result deleteFile(std::string_view name) const;
    // Removes the empty child directory of that name: kErrorDirNotEmpty when it holds anything,
    // kErrorDirectory for a link or a file. The hook of setRemoveDirectoryHook is asked first.
    Result removeDirectory(std::string_view name) const;

    // Names are single entries as a listing gives them, compared exactly; one that is empty, "."
    // or "..", or that holds a separator or a zero byte, would reach elsewhere and is
    // kErrorInvalidName.

private:
    std::string childPath(std::string_view name) const;

    int fd_ = -1;
    std::string path_;
};

// For tests: a hook called with the directory's path and the child's name just before
// openChild opens the child, so that a test can swap the child for something else at the last
// moment. An empty hook removes it; returns the hook it replaces.
using OpenChildHook = std::function<void(std::string_view directory, std::string_view name)>;
OpenChildHook setOpenChildHook(OpenChildHook hook);

}  // namespace host
