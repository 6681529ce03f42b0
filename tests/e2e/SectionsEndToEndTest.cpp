// Every section of a description installed unattended by the packed installer and removed
// again by the uninstall command, on a machine that already holds what a user's machine holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "InstallerRun.h"
#include "SectionsMachine.h"
#include "common/ScopedMachineRoot.h"

namespace fs = std::filesystem;

namespace {

using e2e::linesOf;
using e2e::ProgramRun;
using e2e::SectionsMachine;

constexpr char kEnvironment[] = "HKEY_LOCAL_MACHINE\\\\SYSTEM\\\\CurrentControlSet\\\\Control\\\\Session Manager\\\\Environment";

// The files of the description's file set in document order: folder below the product's (or a
// whole path), name, and whether it replaces a file that is there already.
struct InstalledFile {
    const char* folder;
    const char* name;
    bool over;
};
const InstalledFile kFiles[] = {
    {"", "uninstall.exe", false},      {"bin", "app.exe", false},          {"bin", "core.dll", false},
    {"doc", "readme.txt", false},      {"doc", "licence.txt", false},      {"doc\\en", "guide.txt", false},
    {"data", "table.bin", false},      {"", "settings.cfg", false},        {"", "patch.txt", false},
    {"", "notes.txt", false},          {"C:\\Shared", "common.dll", true}, {"C:\\Shared", "same.txt", true},
};

// The records the installation writes, derived from the description: the files last first (as
// the file set is read), each new folder's DIR record with its missing levels before its first
// file; then the sections in their turn.
std::vector<std::string> expectedRecords(const std::string& bigValue) {
    std::vector<std::string> records;
    std::vector<std::string> made;
    const std::string product = e2e::kSectionsFolder;
    for (auto it = std::rbegin(kFiles); it != std::rend(kFiles); ++it) {
        const std::string folder = std::string(it->folder).rfind("C:\\", 0) == 0 ? std::string(it->folder)
                                   : *it->folder == '\0'                        ? product
                                                                                : product + "\\" + it->folder;
        if (!it->over) {
            // The levels from the product's folder down that no earlier file made.
            int32_t missing = 0;
            for (std::string level = folder; level.size() >= product.size(); level = level.substr(0, level.rfind('\\'))) {
                bool known = false;
                for (const std::string& m : made) known = known || m == level;
                if (known) break;
                made.push_back(level);
                ++missing;
            }
            if (missing > 0) records.push_back("DIR\t" + std::to_string(missing) + "\t" + folder + "\\");
        }
        records.push_back(std::string("FILE\t") + (it->over ? "OVER" : "CREATE") + "\t" + folder + "\\" + it->name);
    }
    const std::vector<std::string> sections = {
        "ENV\tADD\tPATH\t" + product + "\\bin",
        "ENV\tADD\tPATH\t" + product + "\\tools;",
        "ENV\tNONE",
        "ENV\tCREATE\tOSTRA_E2E_HOME",
        "ENV\tREPLACE\tOSTRA_BIG\t" + bigValue,
        "INI\tREPLACE\tC:\\Windows\\ostra.ini\tMain\tb\told",
        "INI\tCREATE\tC:\\Windows\\ostra.ini\tMain\thome\t" + product,
        "MODIFYFILE\tADDAFTER\tC:\\Windows\\system.cfg\t" + product + "\\patch.txt",
        "DIR\t1\t" + std::string(e2e::kShortcutFolder) + "\\",
        "SHORTCUT\tCREATE\t" + std::string(e2e::kShortcutFolder) + "\\Ostra E2E.lnk",
        "SHORTCUT\tCREATE\t" + std::string(e2e::kShortcutFolder) + "\\Uninstall Ostra E2E.lnk",
        "FIREWALL\tPORT\t8080\tTCP;UDP\tE2E Web",
        "FIREWALL\tPORT\t9090\tUDP\tE2E Discovery",
        "FIREWALL\tAPP\t" + product + "\\bin\\app.exe",
        "REGKEY\t2\tHKEY_LOCAL_MACHINE\tSOFTWARE\\Ostra E2E\\Settings",
        "REGVAL\tHKEY_LOCAL_MACHINE\tSOFTWARE\\Ostra E2E\tHome",
        "REGVAL\tHKEY_LOCAL_MACHINE\tSOFTWARE\\Ostra E2E\tName",
        "REGVAL\tHKEY_LOCAL_MACHINE\tSOFTWARE\\Ostra E2E\tCount",
        "REGVAL\tHKEY_LOCAL_MACHINE\tSOFTWARE\\Ostra E2E\tBlob",
        "REGVAL\tHKEY_LOCAL_MACHINE\tSOFTWARE\\Shared\tPath2",
    };
    records.insert(records.end(), sections.begin(), sections.end());
    return records;
}

// The backup's records, read from the bytes as the format lays them out: name, size,
// checksum and contents; false when the bytes are not a whole backup.
struct BackupRecord {
    std::string name;
    uint32_t checksum = 0;
    std::string contents;
};
bool readBackup(const std::string& bytes, std::vector<BackupRecord>& records) {
    const std::string header = std::string("Ostra Software installer backup file.\n") + '\0';
    if (bytes.compare(0, header.size(), header) != 0) return false;
    size_t at = header.size();
    auto number = [&](size_t width) {
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i) value |= uint64_t(uint8_t(bytes[at + i])) << (8 * i);
        at += width;
        return value;
    };
    while (at + 2 <= bytes.size()) {
        const size_t nameLength = number(2);
        if (nameLength == 1) return at + 1 == bytes.size() && bytes[at] == '\0';
        if (at + nameLength + 12 > bytes.size()) return false;
        BackupRecord record;
        record.name = bytes.substr(at, nameLength - 1);
        at += nameLength;
        const uint64_t size = number(8);
        record.checksum = uint32_t(number(4));
        if (at + size > bytes.size()) return false;
        record.contents = bytes.substr(at, size);
        at += size;
        records.push_back(record);
    }
    return false;
}

// The length, XOR every whole little-endian word, XOR each byte left over.
uint32_t backupChecksum(const std::string& bytes) {
    uint32_t sum = uint32_t(bytes.size());
    size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4)
        sum ^= uint32_t(uint8_t(bytes[i])) | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint32_t(uint8_t(bytes[i + 2])) << 16 |
               uint32_t(uint8_t(bytes[i + 3])) << 24;
    for (; i < bytes.size(); ++i) sum ^= uint8_t(bytes[i]);
    return sum;
}


// The action log's records: the lines after the two paths and the variables block.
std::vector<std::string> recordsOf(const std::string& log) {
    std::vector<std::string> lines = linesOf(log);
    size_t at = 2;
    if (at < lines.size() && lines[at].rfind("NUMVARS\t", 0) == 0) at += 1 + std::stoul(lines[at].substr(8));
    return at <= lines.size() ? std::vector<std::string>(lines.begin() + at, lines.end()) : std::vector<std::string>();
}

class SectionsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> wrapper;
        std::string reason;
        if (!e2e::InstallerRun::administratorWrapper(wrapper, reason)) GTEST_SKIP() << reason;
        ASSERT_TRUE(machine_.useInstaller(e2e::sectionsDescription(), e2e::sectionsProductFiles()));
        machine_.prepare();
        before_ = machine_.snapshot("before");
    }

    // What the user's machine held before, read back from its snapshot.
    std::string bigValue() const {
        std::string entry = e2e::snapshotEntry(before_, std::string(kEnvironment) + " @\"OSTRA_BIG\"");
        entry = entry.substr(entry.rfind('\t') + 1);
        return entry.substr(0, entry.size() - 4);  // the escaped zero byte
    }

    // The differences between the snapshot before the installation and now that are not among
    // what a removal leaves, one text each.
    std::vector<std::string> unexpectedDifferences() {
        return machine_.unexpectedDifferences(before_, machine_.snapshot("after-removal"));
    }

    SectionsMachine machine_;
    std::string before_;
};

TEST_F(SectionsEndToEnd, AnUnattendedRunInstallsEverySectionAndRecordsEachChangeInTurn) {
    const ProgramRun installed = machine_.install({"-auto", "-gui=0"});
    ASSERT_EQ(installed.code, 0) << installed.out << machine_.debugLogs();
    const std::string after = machine_.snapshot("installed");

    // The files, the programs runnable.
    for (const InstalledFile& file : kFiles) {
        const std::string folder = std::string(file.folder).rfind("C:\\", 0) == 0 ? file.folder
                                   : *file.folder == '\0' ? std::string(e2e::kSectionsFolder)
                                                          : std::string(e2e::kSectionsFolder) + "\\" + file.folder;
        EXPECT_TRUE(fs::is_regular_file(machine_.native(folder + "\\" + file.name))) << file.name;
    }
    for (const char* program : {"uninstall.exe", "bin\\app.exe"}) {
        const fs::perms perms = fs::status(machine_.native(std::string(e2e::kSectionsFolder) + "\\" + program)).permissions();
        EXPECT_EQ(unsigned(perms) & 0777, 0755u) << program;
    }
    EXPECT_EQ(machine_.contents(std::string(e2e::kSectionsFolder) + "\\settings.cfg"),
              "home=C:\\Program Files\\Ostra E2E\r\nuser=Tester\r\n");
    EXPECT_FALSE(fs::exists(machine_.native(std::string(e2e::kSectionsFolder) + "\\optional.txt")));

    // The action log, record by record.
    EXPECT_EQ(recordsOf(machine_.contents(e2e::kSectionsLog)), expectedRecords(bigValue()));

    // One saved file: the shared library's old bytes, with the checksum of the bytes that
    // replaced them; the identical file is not saved.
    std::vector<BackupRecord> saved;
    ASSERT_TRUE(readBackup(machine_.contents(std::string(e2e::kSectionsFolder) + "\\install.bak"), saved));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "C:\\Shared\\common.dll");
    EXPECT_EQ(saved[0].contents, "the common library of another product\n");
    EXPECT_EQ(saved[0].checksum, backupChecksum(machine_.contents("C:\\Shared\\common.dll")));

    // PATH keeps its type; the long value was replaced whole.
    EXPECT_EQ(e2e::snapshotEntry(after, std::string(kEnvironment) + " @\"PATH\"").substr(0, 20), "value\tREG_EXPAND_SZ\t");
    EXPECT_EQ(e2e::snapshotEntry(after, std::string(kEnvironment) + " @\"OSTRA_BIG\""), "value\tREG_SZ\tsmall\\x00");

    // The uninstall entry: its six values in the order they are written.
    const std::string entry = "HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Ostra E2E 1.0";
    const std::string program = "\"C:\\\\Program Files\\\\Ostra E2E\\\\uninstall.exe\"";
    EXPECT_EQ(machine_.tool({"key", e2e::kSectionsEntry}).out,
              entry + "\tkey\n" +
              entry + " @\"DisplayIcon\"\tvalue\tREG_SZ\t" + program + "\\x00\n" +
              entry + " @\"DisplayName\"\tvalue\tREG_SZ\tOstra E2E 1.0\\x00\n" +
              entry + " @\"DisplayVersion\"\tvalue\tREG_SZ\t1.0\\x00\n" +
              entry + " @\"HelpLink\"\tvalue\tREG_SZ\thttps://www.ostra.example/e2e\\x00\n" +
              entry + " @\"Publisher\"\tvalue\tREG_SZ\tOstra Software Ltd\\x00\n" +
              entry + " @\"UninstallString\"\tvalue\tREG_SZ\t" + program +
              " -uninstall=\"C:\\\\Program Files\\\\Ostra E2E\\\\install.log\" -uninstallApp=\"Ostra E2E 1.0\"\\x00\n");

    // The links as the shell reads them, the internet shortcut and the firewall's store.
    const ProgramRun app = machine_.tool({"link", std::string(e2e::kShortcutFolder) + "\\Ostra E2E.lnk"});
    EXPECT_EQ(app.out,
              "target: C:\\Program Files\\Ostra E2E\\bin\\app.exe\narguments: -start\n"
              "working directory: C:\\Program Files\\Ostra E2E\ndescription: Ostra E2E\nrelative path: \n"
              "icon: ,0\nshow command: 1\nrun as administrator: yes\n");
    const ProgramRun uninstaller = machine_.tool({"link", std::string(e2e::kShortcutFolder) + "\\Uninstall Ostra E2E.lnk"});
    EXPECT_NE(uninstaller.out.find("target: C:\\Program Files\\Ostra E2E\\uninstall.exe\n"), std::string::npos)
        << uninstaller.out;
    EXPECT_NE(uninstaller.out.find("arguments: -uninstall=\"C:\\Program Files\\Ostra E2E\\install.log\""),
              std::string::npos)
        << uninstaller.out;
    EXPECT_NE(uninstaller.out.find("run as administrator: yes\n"), std::string::npos) << uninstaller.out;
    EXPECT_EQ(machine_.tool({"url", e2e::kUrlShortcut}).out, "url: http://www.ostra.example/e2e\n");
    EXPECT_EQ(machine_.tool({"firewall"}).out,
              "application\tC:\\\\Program Files\\\\Ostra E2E\\\\bin\\\\app.exe\t"
              "C:\\\\Program Files\\\\Ostra E2E\\\\bin\\\\app.exe:*:Enabled:Ostra E2E\n"
              "port\t7070:TCP\t7070:TCP:*:Enabled:Pre\n"
              "port\t8080:TCP\t8080:TCP:*:Enabled:E2E Web TCP\n"
              "port\t8080:UDP\t8080:UDP:*:Enabled:E2E Web UDP\n"
              "port\t9090:UDP\t9090:UDP:*:Enabled:E2E Discovery\n");

    // The INI file and the modified text, byte for byte.
    EXPECT_EQ(machine_.contents("C:\\Windows\\ostra.ini"),
              "[Main]\r\na=1\r\nb=new\r\nhome=C:\\Program Files\\Ostra E2E\r\n");
    EXPECT_EQ(machine_.contents("C:\\Windows\\system.cfg"), "[System]\r\nostra=1\r\nmode=1\r\n\r\n[Display]\r\ndepth=32\r\n");

    // The maker's cleanup log: the product's items by group, LF line ends, the maker's folder.
    EXPECT_EQ(machine_.contents("C:\\Program Files\\Common Files\\OstraGroup\\ostra_installs_cleanup.log"),
              "FILE\tC:\\Program Files\\Ostra E2E\\cache.dat\nFILE\tC:\\Program Files\\Ostra E2E\\notes.txt\n"
              "DIR\tC:\\Program Files\\Common Files\\OstraGroup\nDIR\tC:\\Program Files\\Ostra E2E\\cache\n"
              "ENV\tOSTRA_E2E_CACHE\n");

    // Two broadcasts of the environment, the answer file beside the installer, no journal.
    const std::vector<std::string> broadcasts = linesOf(ostra_test::readNativeFile(machine_.root() + "/broadcast.log").value_or(""));
    ASSERT_EQ(broadcasts.size(), 2u);
    for (const std::string& line : broadcasts) EXPECT_EQ(line.substr(line.find('\t')), "\tEnvironment");
    EXPECT_TRUE(fs::is_regular_file(machine_.installerFolder() + "/config.xml"));
    EXPECT_EQ(machine_.journal(), "");
}

TEST_F(SectionsEndToEnd, TheUninstallCommandTakesEverythingAwayButWhatStays) {
    const ProgramRun installed = machine_.install({"-auto", "-gui=0"});
    ASSERT_EQ(installed.code, 0) << installed.out << machine_.debugLogs();

    const std::string registered = machine_.registeredCommand();
    ASSERT_NE(registered, "");
    const SectionsMachine::Removal removal = machine_.uninstall(registered + " -auto -gui=0 -debug=1");
    EXPECT_EQ(removal.parent, 0) << removal.out << machine_.debugLogs();
    EXPECT_EQ(removal.child, 0) << removal.out << machine_.debugLogs();
    EXPECT_FALSE(machine_.childCopiesLeft()) << "the child removes its copies";
    EXPECT_NE(machine_.debugLogs().find("tarnuninst_"), std::string::npos) << "the child ran from its copies";

    EXPECT_EQ(unexpectedDifferences(), std::vector<std::string>()) << machine_.debugLogs();
    const std::string after = machine_.snapshot("removed");
    EXPECT_EQ(e2e::snapshotEntry(after, std::string(kEnvironment) + " @\"PATH\""),
              e2e::snapshotEntry(before_, std::string(kEnvironment) + " @\"PATH\""))
        << "the appended items go with the separators put in front of them";
}

}  // namespace
