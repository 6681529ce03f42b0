// The file phase with its files inflated ahead on worker threads: many files, more than the ring
// of contents holds at once (so it goes round), one larger than the ring, and records that fail in
// their turn, all written, recorded and shown in the order of the records, as one after the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "common/ScopedReplaceFault.h"
#include "operations/windows/InstallFixture.h"

namespace {

using ostra_test::InstallFixture;
using ostra_test::ProductFile;

class WiniInstallFilesAhead : public InstallFixture {};

std::string contentOf(int i) {
    std::string text;
    // Some 90 KB to 170 KB: 300 of them go round the 16 MiB ring once and a half.
    const int lines = 3000 + 97 * (i % 29);
    text.reserve(static_cast<size_t>(lines) * 32);
    for (int k = 0; k < lines; ++k) text += "file " + std::to_string(i) + " line " + std::to_string(k * 7919 % 1000) + "\n";
    return text;
}

TEST_F(WiniInstallFilesAhead, EveryFileIsWrittenRecordedAndShownInTheOrderOfItsRecord) {
    constexpr int kFiles = 300;
    constexpr int kLarge = 120;     // larger than the ring: inflated alone, into a block of its own
    constexpr int kMissing = 200;   // an alias the payload does not have
    constexpr int kRefused = 250;   // the creation refused, counted from the run's first
    std::string sets = "<FileSet Name='all'>";
    std::vector<ProductFile> files;
    for (int i = 0; i < kFiles; ++i) {
        const std::string alias = i == kMissing ? "nowhere" : "f" + std::to_string(i);
        sets += "<FN Dest='[APP]\\d" + std::to_string(i / 15) + "' Alias='" + alias + "'>file" + std::to_string(i) +
                ".txt</FN>";
        if (i == kMissing) continue;
        files.push_back({alias, i == kLarge ? std::string((size_t{17} << 20) + 5, 'z') : contentOf(i), ""});
    }
    sets += "</FileSet>";
    ASSERT_TRUE(load(description(sets), files));

    // Counted on whatever thread asks.
    std::atomic<int32_t> creates{0};
    {
        ostra_test::ScopedReplaceFault fault([&](host::ReplaceStep step) {
            if (step == host::ReplaceStep::Create && ++creates == kRefused) return host::Result::error(host::kErrorDiskFull);
            return host::Result::success();
        });
        EXPECT_EQ(wini_->install(&ui_), -1);
    }
    ASSERT_GT(creates.load(), kRefused);
    // The file whose creation was refused: the only one missing but the one without content.
    int refused = -1;
    for (int i = 0; i < kFiles; ++i) {
        const std::string under = "App/d" + std::to_string(i / 15) + "/file" + std::to_string(i) + ".txt";
        if (i == kMissing || contents(under) != "<missing>") continue;
        EXPECT_EQ(refused, -1) << "a second file missing: " << i;
        refused = i;
    }
    ASSERT_GE(refused, 0);

    std::vector<std::string> fileLines;
    std::vector<std::string> installed;
    std::vector<std::string> shown;
    // The phase takes a set's files from its last to its first.
    for (int i = kFiles - 1; i >= 0; --i) {
        SCOPED_TRACE(i);
        const std::string path = "C:\\App\\d" + std::to_string(i / 15) + "\\file" + std::to_string(i) + ".txt";
        const std::string under = "App/d" + std::to_string(i / 15) + "/file" + std::to_string(i) + ".txt";
        if (i == kMissing) {
            EXPECT_EQ(contents(under), "<missing>");
            shown.push_back("FAILED to Create " + path + ": the product files have no entry nowhere");
            continue;
        }
        fileLines.push_back("FILE\tCREATE\t" + path);
        if (i == refused) {
            EXPECT_EQ(contents(under), "<missing>");
            shown.push_back("FAILED to Create " + path + ": (112) There is not enough space on the disk.");
            continue;
        }
        const std::string expected = i == kLarge ? std::string((size_t{17} << 20) + 5, 'z') : contentOf(i);
        EXPECT_TRUE(contents(under) == expected);
        installed.push_back(path);
        shown.push_back("Create " + path);
    }
    EXPECT_EQ(wini_->installed, installed);
    std::vector<std::string> recorded;
    for (const std::string& line : records("App/install.log")) {
        if (line.rfind("FILE\t", 0) == 0) recorded.push_back(line);
    }
    EXPECT_EQ(recorded, fileLines);
    const std::vector<std::string> texts = shownTexts();
    ASSERT_GE(texts.size(), shown.size());
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(shown.size())), shown);
}

TEST_F(WiniInstallFilesAhead, TheDebugLogSaysWhatEachRecordMeetsInItsTurn) {
    // Each record's place is expanded and its condition evaluated in its own turn, however far
    // ahead its content is inflated: their warnings stand between the lines of the records
    // before and after it, as one record after the other writes them.
    std::string sets = "<FileSet Name='all'>";
    std::vector<ProductFile> files;
    for (int i = 0; i < 40; ++i) {
        const std::string alias = "f" + std::to_string(i);
        std::string dest = "[APP]\\d";
        std::string condition;
        if (i % 10 == 3) dest = "[APP]\\[UNSET_PLACE_" + std::to_string(i) + "]";
        if (i % 10 == 6) condition = " Condition='[UNSET_CONDITION_" + std::to_string(i) + "]=1'";
        sets += "<FN Dest='" + dest + "' Alias='" + (i % 10 == 8 ? "nowhere" + std::to_string(i) : alias) + "'" +
                condition + ">file" + std::to_string(i) + ".txt</FN>";
        files.push_back({alias, contentOf(i), ""});
    }
    sets += "</FileSet>";
    ASSERT_TRUE(load(description(sets), files));
    const size_t before = log_.lines().size();
    EXPECT_EQ(wini_->install(&ui_), -1);

    // The lines of the file phase that name a record, in the order they were written: each names
    // the number of its record, and the numbers fall from the last record to the first. (The
    // reckoning of the disk space before it evaluates the same conditions and places.)
    std::vector<int> named;
    const std::vector<std::string> lines = log_.lines();
    size_t phase = before;
    while (phase < lines.size() && lines[phase].rfind("Installation journal: ", 0) != 0) ++phase;
    ASSERT_LT(phase, lines.size());
    for (size_t k = phase; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        for (const char* mark : {"UNSET_PLACE_", "UNSET_CONDITION_", "nowhere"}) {
            const size_t at = line.find(mark);
            if (at == std::string::npos) continue;
            named.push_back(std::stoi(line.substr(at + std::strlen(mark))));
            break;
        }
    }
    ASSERT_FALSE(named.empty());
    for (size_t k = 1; k < named.size(); ++k) EXPECT_GE(named[k - 1], named[k]) << "line " << k << " of those that name a record";
    for (int i = 0; i < 40; ++i) {
        if (i % 10 == 3 || i % 10 == 6 || i % 10 == 8) {
            EXPECT_NE(std::find(named.begin(), named.end(), i), named.end()) << "no line names record " << i;
        }
    }
}

}  // namespace
