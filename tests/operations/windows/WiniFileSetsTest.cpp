// The file sets of the description as the back end reads them into its records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ShownChain.h"
#include "operations/windows/InstallFixture.h"
#include "support/errors/ErrorChain.h"

namespace {

using ostra_test::InstallFixture;

// A record as one line: its set, destination, alias, file name, size, the flags
// (ExpandVarsInFile, Executable, OkIfMissing, StripExeExt, BackupExisting), Log and condition.
std::string shown(const InstallFileDesc& f) {
    std::string flags;
    for (bool flag : {f.expandVarsInFile, f.executable, f.okIfMissing, f.stripExeExt, f.backupExisting})
        flags += flag ? '1' : '0';
    return std::to_string(f.fileSet) + "|" + f.dest + "|" + f.alias + "|" + f.fileName + "|" + std::to_string(f.size) +
           "|" + flags + "|" + std::to_string(f.log) + "|" + f.condition;
}

class WiniFileSets : public InstallFixture {
protected:
    const std::string longSetName = std::string(250, 'n');
    const std::string description = InstallFixture::description(
        "<FileSet Name='first' Desc='The first' Condition='[X]=1'>"
        "<FN Dest='[APP]' Alias='a'>one.txt</FN>"
        "<FN Dest='[APP]\\b' Alias='b' OkIfMissing='false' BackupExisting='' ExpandVarsInFile='0' "
        "Log='Cleanup;Uninstall' Condition='[Y]'>two.txt</FN>"
        "<FN Dest='[APP]'/><fn Dest='[APP]'>lower.txt</fn></FileSet>"
        "<FileSet Desc='without a name'><FN Dest='[APP]' Alias='a'>unnamed.txt</FN></FileSet>"
        "<Group><FileSet Name='nested'>"
        "<FN Dest='[APP]'>C:\\dist/bin\\tool.exe</FN>"
        "<FN Dest='[APP]' Alias='a' StripExeExt='1'>strip-alone.exe</FN>"
        "<FN Dest='[APP]' Alias='a' Executable='' StripExeExt='1'>strip.exe</FN>"
        "<FN Dest='[APP]' Alias='a' Executable='' StripExeExt='0'>keep.exe</FN>"
        "<FN Dest='[APP]' Alias='missing'>missing.txt</FN>"
        "<FN Dest='[APP]' Alias='huge' Log='None'>huge.bin</FN></FileSet></Group>"
        "<FileSet Name='long' Condition='" + std::string(511, 'c') + "'><FN Dest='[APP]' Alias='a'>x.txt</FN></FileSet>"
        "<FileSet Name='" + longSetName + "'>"
        "<FN Dest='" + std::string(1558, 'd') + "' Alias='" + std::string(258, 'a') + "' Condition='" +
        std::string(510, 'c') + "'>" + std::string(258, 'f') + "</FN>"
        "<FN Dest='" + std::string(1559, 'd') + "' Alias='a'>long-dest.txt</FN>"
        "<FN Dest='[APP]' Alias='" + std::string(259, 'a') + "'>long-alias.txt</FN>"
        "<FN Dest='[APP]' Alias='a'>" + std::string(259, 'f') + "</FN>"
        "<FN Dest='[APP]' Alias='a' Condition='" + std::string(511, 'c') + "'>long-condition.txt</FN>"
        "</FileSet>");
    const std::vector<ostra_test::ProductFile> files = {
        {"a", "12345", ""}, {"b", "1234567890", ""}, {"Cdistbintool.exe", "tool", ""}, {"huge", "h", ""}};
};

std::vector<std::string> recordsOf(const ostra_test::InstallingWini& wini) {
    std::vector<std::string> records;
    for (const InstallFileDesc& file : wini.files_) records.push_back(shown(file));
    return records;
}

TEST_F(WiniFileSets, EachSetWithANameAndEachFileWithATextBecomesARecord) {
    // The entry of "huge" says it holds more than a record's size can.
    ASSERT_TRUE(load(description, files,
                     "\"damage\": [{\"kind\": \"field\", \"field\": \"entry.uncompressed_size\", \"value\": "
                     "\"0x80000000\", \"alias\": \"huge\"}]"));
    const std::vector<std::string> expected = {
        "0|[APP]\\b|b|two.txt|10|10101|3|[Y]",
        "0|[APP]|a|one.txt|5|00000|1|",
        "1|[APP]|huge|huge.bin|2147483647|00000|0|",
        "1|[APP]|missing|missing.txt|0|00000|1|",
        "1|[APP]|a|keep.exe|5|01000|1|",
        "1|[APP]|a|strip.exe|5|01010|1|",
        "1|[APP]|a|strip-alone.exe|5|00000|1|",
        "1|[APP]|Cdistbintool.exe|tool.exe|4|00000|1|",
        // As long as each field holds: a path or condition is never cut.
        "2|" + std::string(1558, 'd') + "|" + std::string(258, 'a') + "|" + std::string(258, 'f') + "|0|00000|1|" +
            std::string(510, 'c'),
    };
    EXPECT_EQ(recordsOf(*wini_), expected);
    std::vector<std::string> sets;
    for (const FileSetDesc& set : wini_->fileSets_)
        sets.push_back(std::string(set.name) + "|" + set.desc + "|" + set.condition);
    EXPECT_EQ(sets, (std::vector<std::string>{"first|The first|[X]=1", "nested||", std::string(198, 'n') + "||"}));

    // A second reading appends, and says what it passed over.
    log_.clear();
    EXPECT_EQ(wini_->readFileSets(), 0);
    std::vector<std::string> twice = expected;
    for (const std::string& record : expected) twice.push_back(std::to_string(record[0] - '0' + 3) + record.substr(1));
    EXPECT_EQ(recordsOf(*wini_), twice);
    EXPECT_EQ(log_.lines(),
              (std::vector<std::string>{
                  "WARNING: Unsupported file size encountered with alias huge",
                  "ERROR: Could not find info for file: [DecompressManager::getFileInfo] Could not find alias for file "
                  "info (missing)!",
                  "ERROR: File set entry too long: long",
                  "ERROR: File set entry too long: long-condition.txt",
                  "ERROR: File set entry too long: " + std::string(259, 'f'),
                  "ERROR: File set entry too long: long-alias.txt",
                  "ERROR: File set entry too long: long-dest.txt",
                  "ERROR: Could not find info for file: [DecompressManager::getFileInfo] Could not find alias for file "
                  "info (" + std::string(258, 'a') + ")!",
              }));
}

// A record is some kilobytes: a list grown by doubling would stand twice in memory while it is
// copied. Beyond the room every installer starts with, room for every FN element of the
// description is made at once.
TEST_F(WiniFileSets, RoomForEveryFileIsMadeAtOnce) {
    std::string many = "<FileSet Name='many'>";
    for (int i = 0; i < 300; ++i) many += "<FN Dest='[APP]' Alias='a'>f" + std::to_string(i) + ".txt</FN>";
    ASSERT_TRUE(load(InstallFixture::description(many + "</FileSet>"), {{"a", "12345", ""}}));
    EXPECT_EQ(wini_->files_.count(), 300);
    EXPECT_EQ(wini_->files_.capacity(), 300);
}

// An uninstallation reads the description that its log names: the payload is not there to be
// asked for sizes.
TEST_F(WiniFileSets, AnUninstallationReadsTheSameRecordsWithoutTheirSizes) {
    workspace_.writeFile("install.xml", description);
    workspace_.writeFile("install.log", workspace_.path() + "/install.xml\r\n");
    ostra_test::InstallingWini wini(0, 0, 0);
    wini.setDebugLog(&log_, 1);
    ScopedErrorChain error;
    wini.init(error.out(), (workspace_.path() + "/install.log").c_str(), 0, Installer::kInitUninstallation);
    if (!error) wini.unpackAndParseXML(error.out());
    ASSERT_FALSE(error) << ostra_test::shownChain(error.get());
    log_.clear();
    EXPECT_EQ(wini.readFileSets(), 0);
    std::vector<std::string> records = recordsOf(wini);
    ASSERT_EQ(records.size(), 9u);
    EXPECT_EQ(records[0], "0|[APP]\\b|b|two.txt|0|10101|3|[Y]");
    EXPECT_EQ(records[7], "1|[APP]|Cdistbintool.exe|tool.exe|0|00000|1|");
    for (const std::string& line : log_.lines()) EXPECT_EQ(line.rfind("ERROR: File set entry too long: ", 0), 0u) << line;
}

}  // namespace
