/*
 * Drives the disk space evaluator through the installer that owns it and compares its results as
 * text. Destination variables and file sets are registered before files. A reported variable
 * change then either stores a destination's path or evaluates the conditions naming that variable
 * again and adjusts byte totals. An evaluation turns paths and totals into one result per group of
 * destinations on a volume. Made-up volumes answer through a hook, and a temporary machine root
 * decides which directories exist. Condition answers must be set before the change that asks for
 * them.
 */
#include "model/DiskSpaceEvaluator.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "common/ScopedVolumeHook.h"
#include "common/ShownString.h"
#include "host/File.h"
#include "model/FileSetDesc.h"
#include "support/errors/ErrorChain.h"

#include "model/TableInstaller.h"
#include "model_common/RecordingBackEnd.h"

namespace {

using ostra_test::Answer;
using ostra_test::RecordingBackEnd;
using ostra_test::ScopedMachineRoot;
using ostra_test::ScopedVolumeHook;

// Gives each volume its own amount of free space, so a result shows which volume was measured:
// drive C has 67 * 1000000 = 67000000 bytes free.
constexpr uint64_t kBytesPerVolume = 1000000;

// Paths on drives are on the volume of their letter (either case), free bytes a million times
// its number; the volume of any other path is its first component's first letter. The paths that
// a rule names are put on volumes of their own, and a path that the failing rule names fails
// the free-space query.
struct Volumes {
    // Pairs of a path prefix and the volume id for paths that start with it. The id also sets the
    // free space, so id 7 means 7000000 bytes.
    std::vector<std::pair<std::string, uint64_t>> mounts;
    std::string failing;
    // The queries in the order they arrived, as "id path" or "space path", including those that
    // fail.
    std::vector<std::string> asked;

    host::Result answer(std::string_view path, host::VolumeQuery query, host::VolumeFacts& facts) {
        asked.push_back(std::string(query == host::VolumeQuery::Id ? "id " : "space ") + std::string(path));
        // The match is exact and is made on the path given to the query, which is an existing
        // directory and may be shorter than the destination. Id queries for the same path still
        // succeed.
        if (query == host::VolumeQuery::FreeSpace && path == failing)
            return host::Result::error(host::kErrorNotReady, path);
        // For "C:\A" the letter is at index 0; for "\dev\shm" it is at index 1, after the
        // separator. A path too short to have that character gets id 0.
        size_t letter = path.size() > 1 && path[1] == ':' ? 0 : 1;
        facts.id = letter < path.size() ? static_cast<uint64_t>(std::toupper(path[letter])) : 0;
        // The rules override the drive letter. There is no early exit, so the last matching rule
        // decides, and the comparison is on plain text: a rule for "C:\B" would match "C:\Bx" too.
        for (const auto& mount : mounts) {
            if (path.compare(0, mount.first.size(), mount.first) == 0) facts.id = mount.second;
        }
        // Computed after the rules, so that a mounted path gets the free space of its own volume
        // and not that of its drive letter.
        facts.space.freeBytes = facts.id * kBytesPerVolume;
        return host::Result::success();
    }
};

FileSetDesc fileSet(const char* condition) {
    FileSetDesc set;
    // A condition longer than the field is cut, as the last byte is not written.
    std::strncpy(set.condition, condition, sizeof set.condition - 1);
    return set;
}

InstallFileDesc file(const char* dest, int32_t size, const char* condition) {
    InstallFileDesc record;
    record.dest = dest;
    record.size = size;
    record.condition = condition;
    return record;
}

// An installer whose conditions and expansions answer from its table, with its evaluator; or,
// with a TableInstaller, one whose variables answer from a table and whose conditions are the
// engine's own.
template <class Owner = RecordingBackEnd>
struct BasicScenario {
    Owner owner;
    // Bound to the owner's evaluator, so owner must stay declared before it: members are
    // initialised in the order of their declaration.
    DiskSpaceEvaluator& evaluator = *owner.GetDiskSpaceEvaluator();

    void track(const char* name) { evaluator.addTrackedVariable(name); }
    int32_t addSet(const char* condition) {
        evaluator.addFileSet(fileSet(condition));
        return sets++;
    }
    // The file set must have been added before, since a file with an unknown set index is refused.
    // The assertion ends only this method, not the calling test, which goes on with a failure
    // recorded.
    void addFile(const char* dest, int32_t size, const char* condition, int32_t set = 0) {
        ASSERT_EQ(evaluator.addFile(file(dest, size, condition), set), 0) << dest;
    }
    // The answer is looked up by the whole condition text, not by a variable name. 1 means that
    // the condition holds, 0 that it does not and -1 that it is erroneous. Set it before the
    // change that evaluates it, because totals are adjusted during the change.
    void holds(const char* condition, int32_t result) {
        owner.answers.set("EvaluateCondition", condition, Answer::of(result));
    }
    // Reports a new value, where nullptr stands for no value. The chain is given an older error
    // before the call and must be empty after it.
    void change(const char* name, const char* value) {
        ScopedErrorChain error;
        makeError(error.out(), "Caller", -3, "older");
        evaluator.onVariableChanged(error.out(), name, value);
        EXPECT_FALSE(error) << "a change reports nothing";
    }
    // Each result as "path required free", or the error's message alone.
    std::vector<std::string> evaluate(std::vector<const char*> names) {
        GrowableArray<String> list;
        for (const char* name : names) EXPECT_TRUE(list.append(String(name)));
        GrowableArray<DiskSpaceResult> results;
        DiskSpaceResult stale;
        // The result list starts with an entry of its own, so a list that was added to instead of
        // replaced would show up as an extra "stale" line.
        stale.path.assign("stale");
        EXPECT_TRUE(results.append(stale));
        ScopedErrorChain error;
        evaluator.evaluateDiskSpace(error.out(), list, results);
        std::vector<std::string> lines;
        // The failures share one code and one location and differ in their message, so the message
        // alone becomes the line to compare. The list must be empty even if earlier destinations
        // could be evaluated.
        if (error) {
            EXPECT_EQ(error.code(), -1);
            EXPECT_STREQ(error.get()->location, "DiskSpaceEvaluator::evaluateDiskSpace");
            EXPECT_EQ(results.count(), 0) << "a failed evaluation leaves no result";
            lines.push_back(error.get()->message);
            return lines;
        }
        for (const DiskSpaceResult& result : results) {
            lines.push_back(ostra_test::shown(result.path) + " " + std::to_string(result.requiredBytes) + " " +
                            std::to_string(result.freeBytes));
        }
        return lines;
    }
    // Tells whether a change evaluated conditions again, which the totals can't show when the
    // outcome stays the same.
    int32_t conditionCalls() const { return static_cast<int32_t>(owner.calls.of("EvaluateCondition").size()); }

    int32_t sets = 0;
};
using Scenario = BasicScenario<>;

// Two destination variables, each with a file of 100 and one of 20 bytes under the component
// variable COMP, and a file of 5 bytes that every selection includes once APP is reported.
void twoDestinations(Scenario& s) {
    s.track("INSTALL_DIR");
    s.track("DATA_DIR");
    s.addSet("");
    s.addFile("[INSTALL_DIR]\\bin", 100, "'[COMP]'='1'");
    s.addFile("[DATA_DIR]", 20, "'[COMP]'='1'");
    s.addFile("[INSTALL_DIR]", 5, "[APP]");
    // The answers come before the two changes that use them. After both changes INSTALL_DIR has
    // 100 + 5 = 105 bytes and DATA_DIR has 20. Neither has a path yet: totals are kept by
    // variable, so paths may be reported later.
    s.holds("'[COMP]'='1'", 1);
    s.holds("[APP]", 1);
    s.change("COMP", "1");
    s.change("APP", "yes");
}

TEST(DiskSpaceEvaluator, EvaluationsOfTheCasesThatMatter) {
    ScopedMachineRoot root;
    // The keep files make C:\A\x, C:\B and D:\A exist. The free space of a destination is measured
    // at an existing directory, so a path needs at least one existing ancestor.
    for (const char* directory : {"drive_c/A/x", "drive_c/B", "drive_d/A"})
        ostra_test::writeNativeFile(root.path() + "/" + directory + "/keep", "");
    Volumes volumes;
    ScopedVolumeHook hook([&volumes](std::string_view path, host::VolumeQuery query, host::VolumeFacts& facts) {
        return volumes.answer(path, query, facts);
    });
    // 67000000 for drive C and 68000000 for drive D, from the character codes of the letters.
    const std::string freeC = std::to_string('C' * kBytesPerVolume);
    const std::string freeD = std::to_string('D' * kBytesPerVolume);

    // The steps run on a new scenario, then the names are evaluated. The expected lines follow the
    // order of the names.
    struct Case {
        const char* name;
        std::function<void(Scenario&)> steps;
        std::vector<const char*> names;
        std::vector<std::string> expected;
    } cases[] = {
        {"two destinations on one drive are summed under their common part",
         [](Scenario& s) {
             // The totals 105 and 20 add up to 125. "C:\A\x" and "C:\B" have only "C:" in common,
             // which becomes the path of the result. The forward slash in "C:/B" does not prevent
             // the grouping.
             twoDestinations(s);
             s.change("INSTALL_DIR", "C:\\A\\x");
             s.change("DATA_DIR", "C:/B");
         },
         {"INSTALL_DIR", "DATA_DIR"},
         {"C: 125 " + freeC}},
        {"one folder on two drives gives two results",
         [](Scenario& s) {
             // The folder name is the same but the volume ids differ, so the totals stay 105 and
             // 20.
             twoDestinations(s);
             s.change("INSTALL_DIR", "C:\\A");
             s.change("DATA_DIR", "D:\\A");
         },
         {"INSTALL_DIR", "DATA_DIR"},
         {"C:\\A 105 " + freeC, "D:\\A 20 " + freeD}},
        {"drive letters that differ in case are not grouped",
         [](Scenario& s) {
             // The hook gives both paths the id of drive C, as it converts the letter to upper
             // case. Being on one volume is not enough: "c:" and "C:" differ as text, so the paths
             // have no leading part in common.
             twoDestinations(s);
             s.change("INSTALL_DIR", "c:\\A\\x");
             s.change("DATA_DIR", "C:\\B");
         },
         {"INSTALL_DIR", "DATA_DIR"},
         {"c:\\A\\x 105 " + freeC, "C:\\B 20 " + freeC}},
        {"a destination whose files are all excluded gives no line",
         [](Scenario& s) {
             twoDestinations(s);
             // The new answer must be stored before the change to 0, which takes 100 bytes from
             // INSTALL_DIR and 20 from DATA_DIR. DATA_DIR is left with a total of 0 and so has no
             // line, though its path is valid.
             s.holds("'[COMP]'='1'", 0);
             s.change("COMP", "0");
             s.change("INSTALL_DIR", "C:\\A");
             s.change("DATA_DIR", "D:\\A");
         },
         {"INSTALL_DIR", "DATA_DIR"},
         {"C:\\A 5 " + freeC}},
        {"a file whose conditions name no variable is never counted",
         [](Scenario& s) {
             s.track("INSTALL_DIR");
             s.addSet("");
             // A file is counted when a variable named in its conditions is reported. With no such
             // name nothing sets off the counting, not even a change of the empty name, and the
             // total stays 0.
             s.addFile("[INSTALL_DIR]", 100, "");
             s.change("INSTALL_DIR", "C:\\A");
             s.change("COMP", "1");
             s.change("", "1");
         },
         {"INSTALL_DIR"},
         {}},
        {"the same value reported twice changes nothing",
         [](Scenario& s) {
             twoDestinations(s);
             // Taken after the setup has already reported COMP as "1", so the repeated value must
             // leave the count as it is.
             int32_t before = s.conditionCalls();
             s.change("COMP", "1");
             EXPECT_EQ(s.conditionCalls(), before);
             s.change("INSTALL_DIR", "C:\\A");
         },
         {"INSTALL_DIR"},
         {"C:\\A 105 " + freeC}},
        {"a component reported as 1 and then 0 adds and then removes its sizes",
         [](Scenario& s) {
             twoDestinations(s);
             s.change("INSTALL_DIR", "C:\\A");
             // The lambda captures nothing, so the free space is computed here again. This first
             // evaluation also shows that reading the totals does not use them up: 105 here, and 5
             // after COMP becomes 0.
             EXPECT_EQ(s.evaluate({"INSTALL_DIR"}),
                       std::vector<std::string>{"C:\\A 105 " + std::to_string('C' * kBytesPerVolume)});
             s.holds("'[COMP]'='1'", 0);
             s.change("COMP", "0");
         },
         {"INSTALL_DIR"},
         {"C:\\A 5 " + freeC}},
        {"an erroneous condition counts as holding, the file set's condition counts too",
         [](Scenario& s) {
             s.track("INSTALL_DIR");
             // Set 0 is excluded through its own condition and set 1 has none. Both files name
             // ERR, whose condition is erroneous and so counts as holding: the 1 byte in set 1 is
             // counted, the 10 bytes in set 0 are not.
             s.addSet("[SET]");
             s.addSet("");
             s.addFile("[INSTALL_DIR]", 1, "[ERR]", 1);
             s.addFile("[INSTALL_DIR]", 10, "[ERR]", 0);
             s.holds("[ERR]", -1);
             s.holds("[SET]", 0);
             s.change("ERR", "x");
             s.change("INSTALL_DIR", "C:\\A");
         },
         {"INSTALL_DIR"},
         {"C:\\A 1 " + freeC}},
        {"a name mentioned twice evaluates the file twice and counts it once",
         [](Scenario& s) {
             s.track("INSTALL_DIR");
             // COMP is named once here and twice in the file's condition, which makes the three
             // listings. The file is already counted after the first of them, so the other two
             // must not add its 7 bytes again.
             s.addSet("[COMP]=2");
             s.addFile("[INSTALL_DIR]", 7, "[COMP]=1 ; [COMP]=3");
             s.holds("[COMP]=1 ; [COMP]=3", 1);
             s.holds("[COMP]=2", 1);
             s.change("COMP", "1");
             EXPECT_EQ(s.conditionCalls(), 6);  // three listings, two conditions each
             s.change("INSTALL_DIR", "C:\\A");
         },
         {"INSTALL_DIR"},
         {"C:\\A 7 " + freeC}},
        {"an untracked name fails",
         [](Scenario& s) {
             // COMP is known from the conditions, but only a name given to addTrackedVariable is a
             // destination. The one bad name fails the whole evaluation, so INSTALL_DIR gets no
             // result either.
             twoDestinations(s);
             s.change("INSTALL_DIR", "C:\\A");
         },
         {"INSTALL_DIR", "COMP"},
         {"The destination variable \"COMP\" is not from the tracked variables"}},
        {"an empty path fails",
         [](Scenario& s) { twoDestinations(s); },
         {"INSTALL_DIR"},
         {"Could not get free disk space from an empty directory with variable name \"INSTALL_DIR\""}},
        {"a path of which nothing exists fails",
         [](Scenario& s) {
             twoDestinations(s);
             // Not even the root of drive Q exists, so there is no ancestor directory to measure.
             // A path that is missing only in part is accepted.
             s.change("INSTALL_DIR", "Q:\\nowhere\\at all");
         },
         {"INSTALL_DIR"},
         {"Could not get free disk space from invalid directory name \"Q:\\nowhere\\at all\""}},
        {"a tracked name that a condition also names takes the value as its path and nothing else",
         [](Scenario& s) {
             twoDestinations(s);
             // The change is taken as a new path and the conditions naming the variable are left
             // alone. The 1000 bytes are thus not added and the total stays 105, though the
             // condition would hold. The stored path is normalised: "C:/A//x/../x/" becomes
             // "C:\A\x".
             s.addFile("[INSTALL_DIR]", 1000, "[INSTALL_DIR]");
             s.holds("[INSTALL_DIR]", 1);
             EXPECT_TRUE(s.evaluator.isTracked("INSTALL_DIR"));
             int32_t before = s.conditionCalls();
             s.change("INSTALL_DIR", "C:/A//x/../x/");
             EXPECT_EQ(s.conditionCalls(), before);
         },
         {"INSTALL_DIR"},
         {"C:\\A\\x 105 " + freeC}},
        {"a tracked name added twice keeps its path and total",
         [](Scenario& s) {
             twoDestinations(s);
             s.change("INSTALL_DIR", "C:\\A");
             // Adding the name again must not replace its entry, or the path and the 105 bytes
             // already counted would be lost.
             s.track("INSTALL_DIR");
         },
         {"INSTALL_DIR"},
         {"C:\\A 105 " + freeC}},
        {"an empty stored path is the variable's expansion, normalised",
         [](Scenario& s) {
             twoDestinations(s);
             // DATA_DIR has no reported path, so the evaluator asks for the expansion of
             // "[DATA_DIR]" and turns "D:/A/" into "D:\A". It is evaluated first here, which puts
             // its line first.
             s.owner.answers.set("ExpandToString", "[DATA_DIR]", Answer::of(0, "D:/A/"));
             s.change("INSTALL_DIR", "C:\\A");
         },
         {"DATA_DIR", "INSTALL_DIR"},
         {"D:\\A 20 " + freeD, "C:\\A 105 " + freeC}},
        {"a path reported empty again is taken from the expansion",
         [](Scenario& s) {
             twoDestinations(s);
             s.change("DATA_DIR", "C:\\B");
             // No value empties the stored path, so the earlier "C:\B" must not be used. The
             // expansion fails as well, and its "unknown" does not reach the caller: the error is
             // the one for an empty directory.
             s.change("DATA_DIR", nullptr);
             s.owner.answers.set("ExpandToString", "[DATA_DIR]", Answer::failure(-1, "unknown"));
         },
         {"DATA_DIR"},
         {"Could not get free disk space from an empty directory with variable name \"DATA_DIR\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new installer for each case, since totals, paths and last values would otherwise carry
        // over to the next.
        Scenario scenario;
        c.steps(scenario);
        EXPECT_EQ(scenario.evaluate(c.names), c.expected);
    }
}

TEST(DiskSpaceEvaluator, AnEmptyPathIsExpandedFailingOnUnknownVariables) {
    ScopedMachineRoot root;
    Scenario s;
    twoDestinations(s);
    // Drops the calls made during the setup, so that the list below holds just those of the
    // evaluation. Its outcome is of no interest here.
    s.owner.calls.clear();
    s.evaluate({"DATA_DIR"});
    // The engine's ExpandToString goes on to ExpandString with the same flag.
    EXPECT_EQ(s.owner.calls.lines(),
              (std::vector<std::string>{"ExpandToString([DATA_DIR], 1)", "ExpandString([DATA_DIR], 1)"}));
}

TEST(DiskSpaceEvaluator, OnlyFilesBelowATrackedVariableAreAdded) {
    Scenario s;
    s.track("INSTALL_DIR");
    s.addSet("");
    // Expected results of addFile: 0 when the file was added, -1 when it was refused. A refusal
    // comes from a destination without a closed bracketed name, from a first name that is not
    // tracked, with case counting, or from an index outside the existing file sets.
    struct Case {
        const char* dest;
        int32_t fileSet;
        int32_t added;
    } cases[] = {
        {"[INSTALL_DIR]\\bin", 0, 0},      {"C:\\fixed\\[INSTALL_DIR]", 0, 0},  // the first bracketed name counts,
                                                                                // wherever it stands
        {"[OTHER]\\[INSTALL_DIR]", 0, -1}, {"[install_dir]", 0, -1},           {"", 0, -1}, {"C:\\no\\variable", 0, -1},
        {"[INSTALL_DIR", 0, -1},           {"[INSTALL_DIR]", 1, -1},  // no such file set
        {"[INSTALL_DIR]", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.evaluator.addFile(file(c.dest, 1, "[A]"), c.fileSet), c.added) << c.dest << " " << c.fileSet;
    }
    // Only the files that were added index their conditions' names.
    EXPECT_TRUE(s.evaluator.isTracked("A"));
    // The set's condition names B, yet B stays unknown as well: the names of a set are indexed
    // along with a file that is added to it, not when the set is added.
    Scenario untracked;
    untracked.addSet("[B]");
    EXPECT_EQ(untracked.evaluator.addFile(file("[X]", 1, "[A]"), 0), -1);
    EXPECT_FALSE(untracked.evaluator.isTracked("A"));
    EXPECT_FALSE(untracked.evaluator.isTracked("B"));
}

TEST(DiskSpaceEvaluator, DependenciesAreTheBracketedNamesOfBothConditions) {
    Scenario s;
    s.track("INSTALL_DIR");
    s.addSet("'[SET]'='1' , '[$PATH]'!=''");
    // The commas and semicolons between the parts don't matter for finding names: each closed pair
    // of brackets gives one. A name keeps its "$" and its case, and "[unclosed" gives none.
    s.addFile("[INSTALL_DIR]", 1, "'[A]'='1' ; '[B]'='[A]' [unclosed");
    for (const char* name : {"INSTALL_DIR", "A", "B", "SET", "$PATH"}) EXPECT_TRUE(s.evaluator.isTracked(name)) << name;
    for (const char* name : {"unclosed", "[unclosed", "a", "C", ""}) EXPECT_FALSE(s.evaluator.isTracked(name)) << name;
    // A null name is accepted and is simply not tracked.
    EXPECT_FALSE(s.evaluator.isTracked(nullptr));
}

TEST(DiskSpaceEvaluator, DependenciesAreEvaluatedAgainOnTheRealConditions) {
    ScopedMachineRoot root;
    ostra_test::writeNativeFile(root.path() + "/drive_c/A/keep", "");
    BasicScenario<model_test::TableInstaller> s;
    auto& variables = s.owner.variables;
    // The engine's own condition code reads this table, while the evaluator learns of values only
    // through reported changes. The two have to be kept in step by the test.
    variables = {{"EDITION", "full"}, {"COMP", "1"}, {"LEVEL", "0"}};
    s.track("INSTALL_DIR");
    s.addSet("'[EDITION]'=~'FULL'");
    s.addSet("");
    s.addFile("[INSTALL_DIR]", 100, "'[COMP]'=='1'", 0);
    s.addFile("[INSTALL_DIR]", 20, "'[COMP]'=='1' ; [LEVEL]>=2", 1);
    // A lone "=" is malformed, and an erroneous condition counts as holding.
    s.addFile("[INSTALL_DIR]", 3, "[COMP]=1", 1);
    s.change("INSTALL_DIR", "C:\\A");
    // Cuts the line after the required bytes, as no volume hook is set here and the free space is
    // that of the real machine. "C:\A" fills indexes 0 to 3 and the first space is at 4, so the
    // search from 5 finds the space after the number.
    auto required = [&s]() {
        std::vector<std::string> lines = s.evaluate({"INSTALL_DIR"});
        return lines.size() == 1 ? lines[0].substr(0, lines[0].find(' ', 5)) : "no single line";
    };
    // The steps build on each other. With COMP at 1 all three files count: 100 + 20 + 3 = 123.
    // COMP at 0 leaves the 3 bytes of the malformed condition. LEVEL at 2 brings back the 20,
    // since ";" accepts either side. COMP at 1 restores 123, and EDITION as Lite removes the 100
    // through its file set.
    struct Step {
        const char* name;
        const char* value;
        std::string expected;
    } steps[] = {
        {"COMP", "1", "C:\\A 123"},
        {"COMP", "0", "C:\\A 3"},
        {"LEVEL", "2", "C:\\A 23"},
        {"COMP", "1", "C:\\A 123"},
        {"EDITION", "Lite", "C:\\A 23"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.name) + "=" + step.value);
        // The table is updated first because the conditions are evaluated inside the change and
        // would otherwise see the old value. The first step repeats the table's "1" but is still a
        // change to the evaluator, whose last value is the empty text.
        variables[step.name] = step.value;
        s.change(step.name, step.value);
        EXPECT_EQ(required(), step.expected);
    }
}

TEST(DiskSpaceEvaluator, NoValueDiffersFromTheEmptyText) {
    ScopedMachineRoot root;
    ostra_test::writeNativeFile(root.path() + "/drive_c/A/keep", "");
    Scenario s;
    s.track("INSTALL_DIR");
    s.addSet("");
    s.addFile("[INSTALL_DIR]", 3, "[COMP]");
    s.holds("[COMP]", 1);
    s.change("INSTALL_DIR", "C:\\A");
    // The last value starts as the empty text: reporting it again does nothing.
    s.change("COMP", "");
    EXPECT_EQ(s.conditionCalls(), 0);
    s.change("COMP", nullptr);
    // One call, not two: the file set's condition is empty and is not passed to EvaluateCondition.
    EXPECT_EQ(s.conditionCalls(), 1);
    s.change("COMP", nullptr);
    EXPECT_EQ(s.conditionCalls(), 1);
    ASSERT_EQ(s.evaluate({"INSTALL_DIR"}).size(), 1u);
    EXPECT_EQ(s.evaluate({"INSTALL_DIR"})[0].substr(0, 7), "C:\\A 3 ");
}

TEST(DiskSpaceEvaluator, OnlyDestinationsOnOneVolumeAreGrouped) {
    ScopedMachineRoot root;
    for (const char* directory : {"drive_c/A/x", "drive_c/A/y", "drive_c/B"})
        ostra_test::writeNativeFile(root.path() + "/" + directory + "/keep", "");
    Volumes volumes;
    // C:\B is another disk mounted into drive C.
    volumes.mounts.push_back({"C:\\B", 7});
    ScopedVolumeHook hook([&volumes](std::string_view path, host::VolumeQuery query, host::VolumeFacts& facts) {
        return volumes.answer(path, query, facts);
    });
    Scenario s;
    for (const char* name : {"X", "Y", "B"}) s.track(name);
    s.addSet("");
    s.addFile("[X]", 1, "[ON]");
    s.addFile("[Y]", 2, "[ON]");
    s.addFile("[B]", 4, "[ON]");
    s.holds("[ON]", 1);
    s.change("ON", "1");
    s.change("X", "C:\\A\\x");
    // The directory "deeper" does not exist, so the queries for this destination go to C:\A\y,
    // while its own path is used for the results.
    s.change("Y", "C:\\A\\y\\deeper");
    s.change("B", "C:\\B");
    std::string freeC = std::to_string('C' * kBytesPerVolume);
    // X and Y add up to 1 + 2 = 3 under "C:\A". The group takes the place of its first member,
    // ahead of B, though Y was named last.
    EXPECT_EQ(s.evaluate({"X", "B", "Y"}),
              (std::vector<std::string>{"C:\\A 3 " + freeC, "C:\\B 4 " + std::to_string(7 * kBytesPerVolume)}));

    // The free space of a group is measured at its first destination's existing directory.
    volumes.asked.clear();
    s.evaluate({"Y", "X"});
    // Each destination is asked for its id, and the free space is asked for once for the whole
    // group. Y was named first, so its directory is the one measured.
    EXPECT_EQ(volumes.asked, (std::vector<std::string>{"id C:\\A\\y", "id C:\\A\\x", "space C:\\A\\y"}));

    // A directory whose volume cannot be told is grouped with nothing.
    Volumes unknown;
    ScopedVolumeHook unknownHook([&unknown](std::string_view path, host::VolumeQuery query, host::VolumeFacts& facts) {
        // Only the id query fails, and that is not an error of the evaluation. Y still gets its
        // free space and a line of its own with its full path, and X keeps its own path because
        // the two are not grouped.
        if (query == host::VolumeQuery::Id && path == "C:\\A\\y")
            return host::Result::error(host::kErrorNotReady, path);
        return unknown.answer(path, query, facts);
    });
    EXPECT_EQ(s.evaluate({"X", "Y"}), (std::vector<std::string>{"C:\\A\\x 1 " + freeC, "C:\\A\\y\\deeper 2 " + freeC}));
}

TEST(DiskSpaceEvaluator, AFailingFreeSpaceQueryEmptiesTheList) {
    ScopedMachineRoot root;
    for (const char* directory : {"drive_c/A", "drive_d/A"})
        ostra_test::writeNativeFile(root.path() + "/" + directory + "/keep", "");
    Volumes volumes;
    volumes.failing = "D:\\A";
    ScopedVolumeHook hook([&volumes](std::string_view path, host::VolumeQuery query, host::VolumeFacts& facts) {
        return volumes.answer(path, query, facts);
    });
    Scenario s;
    twoDestinations(s);
    s.change("INSTALL_DIR", "C:\\A");
    // The directory "data" does not exist, so the query goes to D:\A, the path that fails. The
    // message names the destination as it was reported. INSTALL_DIR could be measured, but its
    // result is dropped too.
    s.change("DATA_DIR", "D:\\A\\data");
    EXPECT_EQ(s.evaluate({"INSTALL_DIR", "DATA_DIR"}),
              std::vector<std::string>{"Could not get the free disk space of \"D:\\A\\data\" directory"});
}

// Two mounts whose paths share a leading part: /dev and the shared-memory file system below it.
TEST(DiskSpaceEvaluator, RealVolumesThatShareALeadingPartStayApart) {
    uint64_t dev = 0;
    uint64_t shm = 0;
    // Uses the real file systems without a hook or a machine root, so it depends on the mounts of
    // the machine and is skipped where the two paths can't be told apart.
    if (!host::volumeId("\\dev", dev).ok() || !host::volumeId("\\dev\\shm", shm).ok() || dev == shm)
        GTEST_SKIP() << "/dev and /dev/shm are not two volumes here";
    Scenario s;
    s.track("SHM");
    s.track("DEV");
    s.addSet("");
    s.addFile("[SHM]", 10, "[ON]");
    s.addFile("[DEV]", 20, "[ON]");
    s.holds("[ON]", 1);
    s.change("ON", "1");
    s.change("SHM", "/dev/shm/a");
    s.change("DEV", "/dev/b");
    std::vector<std::string> lines = s.evaluate({"SHM", "DEV"});
    // Fatal, because both lines are read below.
    ASSERT_EQ(lines.size(), 2u) << (lines.empty() ? "" : lines[0]);
    // The deeper path comes first: "\dev" is a leading part of it, yet the 10 and 20 bytes must
    // not be summed. The free space varies, so only the first 14 characters are compared, up to
    // the space after 10.
    EXPECT_EQ(lines[0].substr(0, 14), "\\dev\\shm\\a 10 ");
    EXPECT_EQ(lines[1].substr(0, 10), "\\dev\\b 20 ");
}

}  // namespace
