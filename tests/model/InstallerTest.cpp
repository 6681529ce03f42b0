/*
 * Tests an Installer's default answers, its fresh state and what it owns. Calls go to the
 * recording back end or to subclasses of it that open up inherited members, and table rows turn
 * each answer into text, so that a mismatch prints in words. One test repeats the construction
 * with a later allocation failing each time. The last two cover ownership: embedded installers are
 * destroyed with their parent, while a message list is freed only if the installer made it.
 */
#include "model/Installer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/MessageList.h"

#include "model_common/RecordingBackEnd.h"
#include "model_common/RecordingUI.h"

namespace {

struct Row {
    const char* operation;
    std::string (*call)(Installer& engine, InstallerUI& ui, char* buffer);
    const char* expected;
};

std::string shown(bool value) { return value ? "true" : "false"; }

// The engine's own answers for the back-end operations that a back end need not supply, called
// past the recording back end's overrides.
TEST(Installer, BackEndOperationsWithAnEngineBodyGiveTheEnginesAnswer) {
    // A constexpr is usable in the lambdas without a capture, as only its value is read. With a
    // capture they would no longer convert to the plain function pointer in Row.
    constexpr int32_t kSize = 16;
    const Row rows[] = {
        {"uninstallOtherApplication",
         [](Installer& e, InstallerUI& ui, char*) {
             // The Installer:: qualifier switches virtual dispatch off; a plain call would reach
             // the override and leave a line in engine.calls, which the loop expects to be empty.
             return std::to_string(e.Installer::uninstallOtherApplication(&ui, "Other", "C:\\other.log", true));
         },
         "-1"},
        {"hasUninstallEntry",
         [](Installer& e, InstallerUI&, char*) { return shown(e.Installer::hasUninstallEntry("Other", 1)); }, "false"},
        {"findApplicationsByPublisher",
         [](Installer& e, InstallerUI&, char*) {
             GrowableArray<String> found;
             int32_t count = e.Installer::findApplicationsByPublisher(&found, nullptr, "Ostra Software Ltd", 0);
             return std::to_string(count) + " in a list of " + std::to_string(found.count());
         },
         "0 in a list of 0"},
        {"runExternalUninstaller",
         [](Installer& e, InstallerUI& ui, char*) {
             return shown(e.Installer::runExternalUninstaller("Other", 0, &ui, "-q"));
         },
         "true"},
        {"registerApplication",
         [](Installer& e, InstallerUI&, char*) {
             ScopedErrorChain error;
             // The handle is filled beforehand, so "no error" means that the older report is gone,
             // not that there never was one.
             makeError(error.out(), "Caller", -2, "older");
             e.Installer::registerApplication(error.out());
             return std::string(error ? "an error" : "no error");
         },
         "no error"},
        {"unregisterApplication",
         [](Installer& e, InstallerUI&, char*) { return shown(e.Installer::unregisterApplication("X")); }, "true"},
        {"getActionLogPath",
         [](Installer& e, InstallerUI&, char* b) {
             return std::to_string(e.Installer::getActionLogPath("Other", b, kSize));
         },
         "0"},
        {"GetTempFileName",
         [](Installer& e, InstallerUI&, char* b) { return std::to_string(e.Installer::GetTempFileName(b, kSize)); },
         "-1"},
        {"OpenHelpURL",
         [](Installer& e, InstallerUI& ui, char*) { return std::to_string(e.Installer::OpenHelpURL(&ui)); }, "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        ostra_test::RecordingBackEnd engine;
        ostra_test::RecordingUI ui;
        char buffer[kSize];
        // No terminator is written, so the check below compares byte by byte; one changed '#'
        // shows that an operation touched a buffer it had nothing to put in.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(row.call(engine, ui, buffer), row.expected);
        for (char c : buffer) ASSERT_EQ(c, '#');
        EXPECT_TRUE(ui.calls.lines().empty());
        EXPECT_TRUE(engine.calls.lines().empty());
    }
}

// The installer's members, for the checks of a new installer.
class Inspected : public ostra_test::RecordingBackEnd {
public:
    using Installer::arguments_;
    using Installer::cleanupLog_;
    using Installer::conditionBuffer_;
    using Installer::conditionBufferSize_;
    using Installer::controlVariableNames_;
    using Installer::debugLevel_;
    using Installer::debugLog_;
    using Installer::dialogs_;
    using Installer::documentCache_;
    using Installer::embeddedInstallers_;
    using Installer::exitConfirmationDialog_;
    using Installer::files_;
    using Installer::fileSets_;
    using Installer::initFlags_;
    using Installer::openActionLog_;
    using Installer::outputPath_;
    using Installer::ownsMessageList_;
    using Installer::payloadOffset_;
    using Installer::payloadPath_;
    using Installer::uninstallBackupPath_;
    using Installer::variables_;
};

// Pads to six digits, so 0xff reads 0x0000ff. The largest uint32_t takes eight digits, which makes
// ten characters and a terminator and fits the 16 bytes.
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06x", value);
    return text;
}

TEST(Installer, ANewInstallerHasNoDialogsNoThemeAndAnExitConfirmationItDoesNotShow) {
    // All rows read this one engine in order, so a row must not change it, or the later ones no
    // longer see a new installer.
    Inspected engine;
    struct Row {
        const char* what;
        std::function<std::string(Inspected&)> shown;
        const char* expected;
    } rows[] = {
        {"dialogs", [](Inspected& e) { return std::to_string(e.GetDialogCount()); }, "0"},
        {"current dialog",
         [](Inspected& e) {
             return std::to_string(e.GetCurrentDialog()) + " " + std::to_string(e.GetCurrentSubDialog());
         },
         "-1 -1"},
        {"run state", [](Inspected& e) { return std::to_string(e.GetState()); }, "0"},
        {"colour theme", [](Inspected& e) { return std::string(e.HasColourTheme() ? "yes" : "no"); }, "no"},
        {"theme colours",
         [](Inspected& e) {
             // Runs one index past either end, so an index out of range must give the unset colour
             // too.
             for (int32_t i = -1; i <= Installer::kThemeColourCount; ++i) {
                 if (e.GetThemeColour(i) != kUnsetColour)
                     return "entry " + std::to_string(i) + " " + hex(e.GetThemeColour(i));
             }
             return std::string("all 0xffffff");
         },
         "all 0xffffff"},
        {"exit confirmation",
         [](Inspected& e) {
             // The member is read directly because GetExitConfirmationDialog() gives null here,
             // although the description behind it already has its default size and colours.
             const DialogDesc& d = e.exitConfirmationDialog_;
             return std::string(e.GetExitConfirmationDialog() == nullptr ? "not given" : "given") + ", " +
                    std::to_string(d.width) + " x " + std::to_string(d.height) + ", " + hex(d.backgroundColour) + " " +
                    hex(d.foregroundColour) + ", name '" + d.name.c_str() + "'";
         },
         "not given, 760 x 520, 0xffffff 0xffffff, name ''"},
        {"disk-space evaluator",
         [](Inspected& e) {
             DiskSpaceEvaluator* evaluator = e.GetDiskSpaceEvaluator();
             return std::string(evaluator != nullptr && evaluator->installer() == &e ? "owned by the installer" : "no");
         },
         "owned by the installer"},
        {"file sets and files reserved",
         [](Inspected& e) {
             return std::to_string(e.fileSets_.count()) + " of " + std::to_string(e.fileSets_.capacity()) + ", " +
                    std::to_string(e.files_.count()) + " of " + std::to_string(e.files_.capacity());
         },
         "0 of 64, 0 of 256"},
        // By doubling (step 0): a description of many thousand either starts in linear time.
        {"variables and dialogs grow by",
         [](Inspected& e) {
             return std::to_string(e.variables_.count()) + " growing by " + std::to_string(e.variables_.step()) + ", " +
                    std::to_string(e.dialogs_.step());
         },
         "0 growing by 0, 0"},
        {"init flags", [](Inspected& e) { return std::to_string(e.initFlags_); }, "2"},
        {"paths",
         [](Inspected& e) {
             // The bars keep empty parts visible: three empty paths and offset 0 read "|||0". The
             // first operand has to be a std::string, since + cannot join two char pointers.
             return std::string(e.outputPath_) + "|" + e.payloadPath_ + "|" + e.uninstallBackupPath_ + "|" +
                    std::to_string(e.payloadOffset_);
         },
         "|||0"},
        {"control-variable names",
         [](Inspected& e) {
             for (const auto& name : e.controlVariableNames_) {
                 if (name[0] != '\0') return std::string(name);
             }
             return std::to_string(kControlVariableCount) + " empty";
         },
         "11 empty"},
        {"message list",
         [](Inspected& e) {
             // With no list the count reads -1, so the row fails in words instead of following a
             // null pointer.
             return std::string(e.messageList() != nullptr && e.ownsMessageList_ ? "own" : "none") + ", " +
                    std::to_string(e.messageList() != nullptr ? e.messageList()->count() : -1) + " entries";
         },
         "own, 0 entries"},
        {"condition buffer",
         [](Inspected& e) {
             return std::to_string(e.conditionBufferSize_) +
                    (e.conditionBuffer_ != nullptr ? " allocated" : " missing");
         },
         "2048 allocated"},
        {"cleanup log",
         [](Inspected& e) {
             std::string counts;
             // The counts stand side by side without a separator: one entry in the second list
             // would read "0100".
             for (int32_t kind = 0; kind < CleanupLog::kKindCount; ++kind)
                 counts += std::to_string(e.cleanupLog_.getList(kind).count());
             return counts + (e.cleanupLog_.isSorted() ? " sorted" : " not sorted");
         },
         "0000 not sorted"},
        {"what is not made yet",
         [](Inspected& e) {
             // One answer stands for seven members, so a failure only says "something"; check the
             // terms one by one to find which was made.
             bool none = e.arguments_ == nullptr && !e.documentCache_ && e.openActionLog_ == nullptr &&
                         e.debugLog_ == nullptr && e.debugLevel_ == 0 && e.embeddedInstallers_.count() == 0 &&
                         e.colourTheme().groupCount() == 0;
             return std::string(none ? "nothing" : "something");
         },
         "nothing"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.shown(engine), row.expected) << row.what;
}

TEST(Installer, RunStateTakesAnyValue) {
    ostra_test::RecordingBackEnd engine;
    for (int32_t state : {1, 5, -7, 0}) {
        EXPECT_EQ(engine.SetState(state), 0);
        EXPECT_EQ(engine.GetState(), state);
    }
}

// Every allocation of the construction fails in turn: the installer is made without the room it
// only reserves, or not at all, and nothing of it leaks (LeakSanitizer checks the second).
TEST(Installer, AConstructionThatRunsOutOfMemoryLeavesNothingBehind) {
    int32_t refused = 0;
    int32_t made = 0;
    // Pass n lets allocation n fail: n = 1 hits the first one, n = 2 the second, and so on until a
    // construction needs fewer than n.
    for (int32_t n = 1;; ++n) {
        // Ends the test if the countdown is never left unspent, which would otherwise loop for
        // ever.
        ASSERT_LT(n, 1000);
        // Declared outside the try block, so it is still in force while the engine is destroyed,
        // and its scope ends before the next pass sets another.
        ScopedAllocationFailure failure(n);
        try {
            ostra_test::RecordingBackEnd engine;
            if (allocationsUntilFailure() != 0) break;  // every allocation was served
            ++made;
            EXPECT_NE(engine.messageList(), nullptr);
        } catch (const std::bad_alloc&) {
            ++refused;
        }
    }
    EXPECT_GT(made, 0);
    // The condition buffer is the one allocation without which there is no installer.
    EXPECT_EQ(refused, 1);
}

// Writes its name to a shared list when destroyed, which makes the order of destruction visible.
// The list belongs to the test and must outlive each of these objects.
class Embedded : public ostra_test::RecordingBackEnd {
public:
    Embedded(std::vector<std::string>* destroyed, std::string name) : destroyed_(destroyed), name_(std::move(name)) {}
    // This body runs before the base destructors, so a parent's name is listed ahead of the
    // children that the base then destroys.
    ~Embedded() override { destroyed_->push_back(name_); }
    // Hands the child over to this installer, so the test must not delete it as well. ASSERT_TRUE
    // returns from the function it stands in: it needs a void one and ends only embed(), not the
    // calling test.
    void embed(Embedded* child) { ASSERT_TRUE(embeddedInstallers_.append(child)); }

private:
    std::vector<std::string>* destroyed_;
    std::string name_;
};

TEST(Installer, DestroyingAnInstallerDestroysItsEmbeddedInstallers) {
    std::vector<std::string> destroyed;
    auto* parent = new Embedded(&destroyed, "parent");
    auto* first = new Embedded(&destroyed, "first");
    parent->embed(first);
    first->embed(new Embedded(&destroyed, "inside first"));
    parent->embed(new Embedded(&destroyed, "second"));
    Installer* owner = parent;
    delete owner;
    // Depth first: "first" takes "inside first" with it before "second" goes.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"parent", "first", "inside first", "second"}));
}

TEST(Installer, AMessageListGivenBySetMessageListOutlivesTheInstaller) {
    // Both lists stand outside the block, so they still exist after the engine's destructor. They
    // were not made with new, so an installer that deleted either would be in error.
    MessageList parentList;
    MessageList other;
    {
        ostra_test::RecordingBackEnd engine;
        ASSERT_NE(engine.messageList(), nullptr);
        ASSERT_TRUE(engine.messageList()->add("own"));
        // The installer's own list goes (LeakSanitizer would report it otherwise).
        engine.setMessageList(&parentList);
        EXPECT_EQ(engine.messageList(), &parentList);
        EXPECT_TRUE(engine.messageList()->add("from the integrated uninstallation"));
        // A list it does not own is only let go of.
        engine.setMessageList(&other);
        engine.setMessageList(&parentList);
        // Giving the list it already has must neither free nor empty it; the count of 2 below
        // depends on that.
        engine.setMessageList(&parentList);
    }
    ASSERT_TRUE(parentList.add("after the run"));
    ASSERT_EQ(parentList.count(), 2);
    EXPECT_STREQ(parentList.text(0), "from the integrated uninstallation");
    EXPECT_EQ(other.count(), 0);

    // The installer's own list handed back to it stays its own.
    auto* engine = new ostra_test::RecordingBackEnd;
    // Freeing the old list before storing the new one would leave a dangling pointer here, and
    // dropping the ownership would leak the list; the delete below brings out either under a
    // sanitizer.
    engine->setMessageList(engine->messageList());
    delete engine;
}

}  // namespace
