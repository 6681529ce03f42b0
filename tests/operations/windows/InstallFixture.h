// An installation as the tests run it: a payload packed from a description and product files, a
// real back end loaded from it as the start-up sequence loads one, a throwaway machine root to
// install into, a recording front end and the debug log in memory; and readers of what the run
// leaves (the action log's records, the backup's records).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Packer.h"
#include "common/ScopedMachineRoot.h"
#include "operations/windows/Wini.h"

#include "model_common/CapturedLog.h"
#include "model_common/RecordingUI.h"

namespace ostra_test {

// The back end with the paths each installed file was reported with.
class InstallingWini : public Wini {
public:
    using Wini::Wini;
    using Installer::cleanupLog_;
    using Installer::fileSets_;
    using Installer::files_;
    using Installer::backupCopies_;
    using Installer::legacyActionLogs_;
    using Installer::legacyApplications_;
    using Installer::legacyUninstalled_;
    using Installer::previousInstallationState_;
    using Installer::previousInstallations_;
    using Installer::uninstallTempFiles_;

    void afterFileInstalled(const char* path, const InstallFileDesc& file) override {
        installed.push_back(path);
        Wini::afterFileInstalled(path, file);
    }

    // What a program run was asked, before it runs as the back end runs it.
    struct Run {
        std::string program;
        std::string arguments;  // "(null)" for none
        int32_t flags = 0;
        std::string workingDirectory;  // "(null)" for none
        int32_t pollMilliseconds = 0;
    };
    void runProgram(ErrorChain** error, const char* program, const char* arguments, int32_t flags,
                    const char* workingDirectory, InstallerUI* ui, int32_t pollMilliseconds, String* output,
                    RunProgramDesc* extended) override {
        runs.push_back({program != nullptr ? program : "(null)", arguments != nullptr ? arguments : "(null)", flags,
                        workingDirectory != nullptr ? workingDirectory : "(null)", pollMilliseconds});
        Wini::runProgram(error, program, arguments, flags, workingDirectory, ui, pollMilliseconds, output, extended);
    }

    // Every temporary name handed out, so that a test can tell that none is left behind.
    int32_t GetTempFileName(char* buffer, int32_t size) override {
        const int32_t result = Wini::GetTempFileName(buffer, size);
        if (result == 0) tempNames.push_back(buffer);
        return result;
    }

    std::vector<std::string> installed;
    std::vector<Run> runs;
    std::vector<std::string> tempNames;
};

// One product file of the payload: its alias and content, or (with duplicateOf) a duplicate
// entry that stands for another alias's content.
struct ProductFile {
    std::string alias;
    std::string content;
    std::string duplicateOf;
    // The entry's own name field, which the description never shows; empty: the packer's default.
    std::string name = {};
};

// One record of a backup file.
struct BackupRecord {
    std::string name;
    uint32_t checksum = 0;
    std::string contents;
};

class InstallFixture : public ::testing::Test {
protected:
    // The elements of the description every test shares: the product, the uninstallation's
    // paths in C:\App, InstallError and ShouldUninstall (REMOVE_EARLIER, not set) as control
    // variables, and APP = C:\App.
    static std::string description(const std::string& fileSets, const std::string& more = "");

    // Packs the description with the files (and the packer's further keys, such as a solid
    // archive or a damage) and loads a back end from the payload (debug level 3) as the start-up
    // sequence does; false, with the failure added, when that cannot be done.
    bool load(const std::string& xml, const std::vector<ProductFile>& files, const std::string& packerKeys = "");

    // The native path of a path below C:\ (either separator).
    std::string native(std::string underC) const {
        for (char& c : underC) c = c == '\\' ? '/' : c;
        return root_.path() + "/drive_c/" + underC;
    }
    // The contents of a file below C:\, or "<missing>".
    std::string contents(const std::string& underC) const;
    // The records of an action log below C:\ (the lines after its variables block), or of the
    // native file at the path with nativePath; its first two lines into header when given.
    std::vector<std::string> records(const std::string& underC, std::vector<std::string>* header = nullptr,
                                     bool nativePath = false) const;
    // The records of a backup file below C:\ (or native), or nothing with a failure when it is
    // not well-formed up to its closing record.
    std::vector<BackupRecord> backupRecords(const std::string& path, bool nativePath = false) const;
    // The texts the front end got through appendLog, without the null ones.
    std::vector<std::string> shownTexts() const;
    std::vector<std::string> messages() const;

    ScopedMachineRoot root_;
    PackerWorkspace workspace_;
    CapturedLog log_;
    RecordingUI ui_;
    std::unique_ptr<InstallingWini> wini_;
};

}  // namespace ostra_test
