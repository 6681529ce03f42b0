// Runs the payload packer (tools/ostra_pack.py) in a throwaway directory, so that tests
// of the payload readers work on payloads written independently of the reader.
#pragma once

#include <string>

namespace ostra_test {

class PackerWorkspace {
public:
    // A new directory under the system's temporary directory; removed with everything in it
    // when the workspace goes.
    PackerWorkspace();
    ~PackerWorkspace();
    PackerWorkspace(const PackerWorkspace&) = delete;
    PackerWorkspace& operator=(const PackerWorkspace&) = delete;

    // The native path of the directory (no trailing slash).
    const std::string& path() const { return path_; }

    // A file inside the workspace, for a description's "file" contents (relative names).
    void writeFile(const std::string& name, const std::string& bytes) const;

    // Packs the JSON description (its relative "file" names are inside the workspace). On
    // success output holds the written file and layout the packer's JSON map of it; on failure
    // message holds what the packer said.
    bool pack(const std::string& description, std::string& output, std::string& layout, std::string& message) const;
    // The same, written to the output path (replaced whole), and the layout when a path is given
    // for it, and read back by nobody: for a setup of tens of megabytes that is only run.
    bool packFile(const std::string& description, const std::string& output, std::string& message,
                  const std::string& layout = std::string()) const;

private:
    std::string path_;
};

}  // namespace ostra_test
