/*
 * Checks what a copied RunningAppEntry takes from its source and how list records start out. The
 * first test drives the copy constructor, the assignment and a growing list with chosen state
 * bytes, so a change to the copied bits shows in each of the three. The second lets GrowableArray
 * create one element per record type and reads its texts and flags.
 */
#include "model/InstallerRecords.h"

#include <gtest/gtest.h>

#include "support/containers/GrowableArray.h"

namespace {

TEST(RunningAppEntry, ACopyCarriesOnlyTheReportedAndRunningBits) {
    RunningAppEntry source;
    source.application.assign("app.exe");
    source.directory.assign("C:\\App");
    source.state = 0xfd;  // every bit but "running"

    RunningAppEntry made(source);
    EXPECT_EQ(made.state, RunningAppEntry::kReported);
    EXPECT_EQ(made.application.c_str(), source.application.c_str()) << "the texts are shared";
    EXPECT_EQ(made.directory.referenceCount(), 2);

    // The result keeps the target's upper six bits and takes the lower two from the source: 0x81 =
    // 0x7e gives 0x80 | 0x02 = 0x82.
    struct Case {
        uint8_t target;
        uint8_t source;
        uint8_t result;
    } cases[] = {
        {0xf0, 0x03, 0xf3},
        {0xf3, 0x00, 0xf0},
        {0x81, 0x7e, 0x82},
        {0x00, 0xff, 0x03},
    };
    for (const Case& c : cases) {
        RunningAppEntry target;
        target.state = c.target;
        source.state = c.source;
        target = source;
        EXPECT_EQ(target.state, c.result) << int(c.target) << " = " << int(c.source);
        EXPECT_EQ(target.application.c_str(), source.application.c_str());
    }

    // A list that grows carries its entries over by the same assignment.
    GrowableArray<RunningAppEntry> list(1);
    // A fresh entry has state 0, so with all source bits set an element ends up with exactly the
    // copied ones.
    source.state = 0xff;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(list.append(source));
    for (const RunningAppEntry& entry : list) EXPECT_EQ(entry.state, RunningAppEntry::kCopiedStates);
}

TEST(InstallerRecords, NewElementsOfTheLists) {
    GrowableArray<BackupCopy> copies;
    GrowableArray<UninstallTempFiles> uninstalls;
    GrowableArray<NameFlagPair> exclusions;
    ASSERT_TRUE(copies.setCount(1));
    ASSERT_TRUE(uninstalls.setCount(1));
    ASSERT_TRUE(exclusions.setCount(1));
    // Made as empty texts, where the other records start with none.
    for (const String* text : {&copies[0].path, &copies[0].copy, &uninstalls[0].applicationName,
                               &uninstalls[0].backupPath, &uninstalls[0].directoriesPath}) {
        // Null means that no text was assigned, "" that an empty one was; the records checked
        // below give null.
        ASSERT_NE(text->c_str(), nullptr);
        EXPECT_STREQ(text->c_str(), "");
    }
    EXPECT_EQ(exclusions[0].name.c_str(), nullptr);
    EXPECT_EQ(exclusions[0].flags, 0);
    RunningAppEntry running;
    EXPECT_EQ(running.application.c_str(), nullptr);
    EXPECT_EQ(running.state, 0);
}

}  // namespace
