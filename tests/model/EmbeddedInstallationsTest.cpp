/*
 * Packs real payload files, initialises a parent installer from them, and checks how its embedded
 * installers are made and installed. The parent's payload must be loaded before
 * initEmbeddedInstallations walks the description, finds each alias in the payload and has
 * createEmbeddedInstaller make the installer. Embedded installers are of the same recording kind
 * and share the parent's log, so a test can set their answers and read their calls. The later
 * tests start from one embedded installer and follow its installation, registration and
 * post-install run, where a failure stops the steps after it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/Installer.h"
#include "payload/OverlayFormat.h"
#include "support/errors/ErrorChain.h"

#include "common/Packer.h"
#include "common/ShownChain.h"
#include "model_common/CapturedLog.h"
#include "model_common/RecordingBackEnd.h"
#include "model_common/RecordingUI.h"

namespace {

using ostra_test::shownChain;

// A back end whose embedded installers are back ends of the same kind, made as the platform
// back end makes them.
class NestingBackEnd : public ostra_test::RecordingBackEnd {
public:
    // Set in the constructor so that embedded installers have it too. They are made and
    // initialised within one call on the parent, which leaves a test no moment to set it.
    NestingBackEnd() { answers.set("readFileSets", ostra_test::Answer::of(0)); }

    void createEmbeddedInstaller(ErrorChain** error, const InstallationEntry& entry) override {
        // Noted before any work is done, so failed attempts are recorded as well.
        calls.note("createEmbeddedInstaller", entry.record.alias);
        // The holder owns the new installer until commonInitEmbeddedInstaller takes it over. If it
        // is not taken, it is destroyed when this method returns, and the parent's count stays as
        // it was.
        std::unique_ptr<Installer> holder(new NestingBackEnd());
        commonInitEmbeddedInstaller(error, holder, entry);
    }

    const NestingBackEnd* embedded(int32_t index) const {
        // The cast relies on createEmbeddedInstaller, which makes objects of this class and no
        // other. An index past the end gives null.
        return index < embeddedInstallers_.count() ? static_cast<const NestingBackEnd*>(embeddedInstallers_[index])
                                                   : nullptr;
    }
    int32_t embeddedCount() const { return embeddedInstallers_.count(); }
    // The alias has no text until one is set, and a std::string can't be made from a null pointer.
    std::string alias() const { return embeddedAlias_.c_str() != nullptr ? embeddedAlias_.c_str() : ""; }
    PFileConsole* log() const { return debugLog_; }
    int32_t graphical() const { return graphical_; }
    std::string fullName() {
        char buffer[256] = {};
        // GetFullName returns 0 when it has filled the buffer. The marker keeps a missing name
        // apart from an empty one.
        return GetFullName(buffer, sizeof buffer) == 0 ? buffer : "(none)";
    }
};

std::string descriptionWith(const std::string& inside) {
    return "<OstraGroupInstallation><ProductDesc><Fullname>Parent</Fullname></ProductDesc>" + inside +
           "</OstraGroupInstallation>";
}

// A nested installation's payload as the packer writes it.
std::string nested(const std::string& alias, const std::string& description) {
    // The description goes into a JSON string without escaping, so the caller must pass text that
    // is valid there. That is why kSubDescription quotes its attributes with apostrophes and
    // writes four backslashes: the compiler leaves two, and reading the JSON leaves the single one
    // in "C:\Sub".
    return "{\"alias\": \"" + alias + "\", \"name\": \"" + alias + ".exe\", \"payload\": {\"installer_files\": " +
           "[{\"alias\": \"install.xml\", \"text\": \"" + description + "\"}], \"product_files\": []}}";
}

class EmbeddedInstallations : public ::testing::Test {
protected:
    // Packs the parent's description with the nested installations and initialises the parent
    // from it, with its product files and installations.
    void load(const std::string& description, const std::string& installations) { load(parent_, description, installations); }
    // Takes the parent as an argument so that a test can load several in turn; each call writes
    // install.xml and setup.bin anew. A failed assertion ends just this method, not the test that
    // called it.
    void load(NestingBackEnd& parent, const std::string& description, const std::string& installations) {
        const std::string json = "{\"installer_files\": [{\"alias\": \"install.xml\", \"file\": \"install.xml\"}], "
                                 "\"product_files\": [], \"installations\": [" + installations + "]}";
        workspace_.writeFile("install.xml", description);
        std::string bytes, layout, message;
        ASSERT_TRUE(workspace_.pack(json, bytes, layout, message)) << message;
        workspace_.writeFile("setup.bin", bytes);
        // The log is set before init so that messages of the initialisation reach it too.
        parent.setDebugLog(&log_, 0);
        ScopedErrorChain error;
        parent.init(error.out(), (workspace_.path() + "/setup.bin").c_str(), 0, Installer::kInitBackup);
        ASSERT_FALSE(error) << shownChain(error.get());
        // Loads what the later alias lookup needs; init alone comes before it and must have
        // succeeded.
        parent.loadPayload(error.out());
        ASSERT_FALSE(error) << shownChain(error.get());
    }

    ostra_test::PackerWorkspace workspace_;
    ostra_test::CapturedLog log_;
    // Declared last and so destroyed first, while the log it points to still exists.
    NestingBackEnd parent_;
};

// Without InstallerControlVariables, which only gives a warning.
constexpr const char* kSubDescription =
    "<OstraGroupInstallation><ProductDesc><Fullname>Sub</Fullname></ProductDesc>"
    "<DefValues><Value Name='SUBDIR' DataType='value'>C:\\\\Sub</Value></DefValues></OstraGroupInstallation>";

TEST_F(EmbeddedInstallations, TwoElementsWithOneAliasMakeTwoInstallersAndTheLookupFindsTheFirst) {
    // One payload entry serves both elements. The second element is nested in a Group and writes
    // its attribute as "alias", so the walk goes below the top level and accepts both spellings.
    load(descriptionWith("<InstallationBinary Alias=\"sub\">sub.exe</InstallationBinary>"
                         "<Group><InstallationBinary alias=\"sub\">again.exe</InstallationBinary></Group>"),
         nested("sub", kSubDescription));
    // Removes the lines of the parent's own loading, so that the comparison below covers the
    // embedded installers alone.
    log_.clear();
    ScopedErrorChain error;
    parent_.initEmbeddedInstallations(error.out());
    ASSERT_FALSE(error) << shownChain(error.get());
    ASSERT_EQ(parent_.embeddedCount(), 2);
    EXPECT_EQ(parent_.findEmbeddedInstaller("sub"), 0);
    auto* first = const_cast<NestingBackEnd*>(parent_.embedded(0));
    EXPECT_EQ(first->alias(), "sub");
    // The parent's description says "Parent", so this name can't have come from there.
    EXPECT_EQ(first->fullName(), "Sub") << "its own description";
    EXPECT_EQ(first->log(), &log_);
    char value[32] = {};
    ASSERT_GE(first->GetVariable("SUBDIR", value, sizeof value), 0);
    EXPECT_STREQ(value, "C:\\Sub") << "its own defaults";
    // Each embedded installer loads its own description, on the parent's console.
    const std::vector<std::string> one = {"Decompressing installation file", "Parsing installation file",
                                          "sub: Start initializing installer", "sub: Getting product description",
                                          "sub: Getting file sets", "sub: Getting control variables names",
                                          "WARNING: sub: There are no control variable names provided in the "
                                          "installation xml!",
                                          "sub: Initializing default values", "sub: End initializing embedded installer"};
    // The same block twice in a row: the first installer is completely initialised before the
    // second is begun.
    std::vector<std::string> both = one;
    both.insert(both.end(), one.begin(), one.end());
    EXPECT_EQ(log_.lines(), both);
}

TEST_F(EmbeddedInstallations, TheFirstFailureEndsTheWalkAndEarlierInstallersStay) {
    // The cases differ in the second element. The first four fail on the element or its lookup.
    // The last two fail inside the new installer, so their chain has two parts, the wrapper with
    // the alias and then the cause after " | ".
    struct Case {
        const char* name;
        const char* second;  // the second element
        const char* error;
    } cases[] = {
        {"an alias missing from the payload", "<InstallationBinary Alias=\"other\">o.exe</InstallationBinary>",
         "-1 Embedded installation with alias \"other\" does not exist in the "
         "provided binary image file"},
        {"an empty alias", "<InstallationBinary Alias=\"\">o.exe</InstallationBinary>",
         "-1 A tag \"InstallationBinary\" has unspecified alias of installation"},
        {"no alias", "<InstallationBinary>o.exe</InstallationBinary>",
         "-1 A tag \"InstallationBinary\" has unspecified alias of installation"},
        {"no file name", "<InstallationBinary Alias=\"sub\"></InstallationBinary>",
         "-1 A tag \"InstallationBinary\" has unspecified file name of the "
         "installation binary"},
        {"no product description", "<InstallationBinary Alias=\"bare\">b.exe</InstallationBinary>",
         "-1 Error occurred during initialization of embedded installation "
         "\"bare\" | -1 Problem with getting product description"},
        {"no DefValues", "<InstallationBinary Alias=\"plain\">p.exe</InstallationBinary>",
         "-1 Error occurred during initialization of embedded installation \"plain\" | -1 Problem with parsing XML "
         "Default values (This may indicate wrong configuration file format)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new parent for each case, since the installers made before a failure stay in it.
        NestingBackEnd parent;
        log_.clear();
        // The failing element stands between two good ones. A count of 1 therefore shows both that
        // the first was kept and that the walk did not go on to the third.
        load(parent, descriptionWith(std::string("<InstallationBinary Alias=\"sub\">sub.exe</InstallationBinary>") +
                             c.second + "<InstallationBinary Alias=\"sub\">late.exe</InstallationBinary>"),
             nested("sub", kSubDescription) + ", " + nested("bare", "<OstraGroupInstallation/>") + ", " +
                 nested("plain", "<OstraGroupInstallation><ProductDesc/></OstraGroupInstallation>"));
        // The payload holds "sub", "bare" and "plain" in each case. "bare" has no ProductDesc and
        // fails at once, while "plain" has one and gets as far as the default values.
        ScopedErrorChain error;
        parent.initEmbeddedInstallations(error.out());
        EXPECT_EQ(shownChain(error.get()), c.error);
        EXPECT_EQ(parent.embeddedCount(), 1) << "the first stays, the one after the failure is not made";
    }
}

TEST_F(EmbeddedInstallations, NoElementIsSuccess) {
    // The payload does contain an installation, but the elements of the description decide what is
    // made, so an unused payload entry is not an error.
    load(descriptionWith(""), nested("sub", kSubDescription));
    ScopedErrorChain error;
    parent_.initEmbeddedInstallations(error.out());
    EXPECT_FALSE(error);
    EXPECT_EQ(parent_.embeddedCount(), 0);
    EXPECT_TRUE(parent_.calls.of("createEmbeddedInstaller").empty());
}

class InstallEmbedded : public EmbeddedInstallations {
protected:
    // A fatal failure in here keeps the test body from running, so the tests can use sub_ without
    // checking it for null.
    void SetUp() override {
        load(descriptionWith("<InstallationBinary Alias=\"sub\">sub.exe</InstallationBinary>"),
             nested("sub", kSubDescription));
        ScopedErrorChain error;
        parent_.initEmbeddedInstallations(error.out());
        ASSERT_FALSE(error) << shownChain(error.get());
        ASSERT_EQ(parent_.embeddedCount(), 1);
        // Still owned by parent_; valid as long as the parent keeps its embedded installers.
        sub_ = const_cast<NestingBackEnd*>(parent_.embedded(0));
    }

    ostra_test::RecordingUI ui_;
    NestingBackEnd* sub_ = nullptr;
};

TEST_F(InstallEmbedded, AnUnknownAliasIsAnError) {
    ScopedErrorChain error;
    parent_.installEmbedded(error.out(), "other", &ui_);
    EXPECT_EQ(shownChain(error.get()), "-1 Could not find embedded installer with alias \"other\"");
    // The lookup fails before any installer is touched, so the one that does exist is not
    // installed in place of the unknown one.
    EXPECT_TRUE(sub_->calls.of("install").empty());
}

TEST_F(InstallEmbedded, AFailedInstallationStaysInStateOneWithNothingRegistered) {
    // Installations are not in this build: the back end's install fails.
    ScopedErrorChain error;
    parent_.installEmbedded(error.out(), "sub", &ui_);
    EXPECT_EQ(shownChain(error.get()), "-1 Problem with installing \"sub\"");
    // State 1 remains after the failed install, while a successful one ends in state 0.
    // Registration and the post-install files come after the install and are not reached.
    EXPECT_EQ(sub_->GetState(), 1);
    EXPECT_EQ(sub_->calls.of("install").size(), 1u);
    EXPECT_TRUE(sub_->calls.of("registerApplication").empty());
    EXPECT_TRUE(sub_->calls.of("RunFiles").empty());
}

TEST_F(InstallEmbedded, ASuccessfulOneRegistersAndLeavesTheParentsAnswerFileAlone) {
    workspace_.writeFile("config.xml", "the parent's answers");
    // Points the embedded installer at the folder holding the parent's config.xml. An answer file
    // written by it would land on that file, and the comparison at the end would show it.
    ASSERT_EQ(sub_->SetPath((workspace_.path() + "/").c_str()), 0);
    // These steps need an answer of success before the call, since the default install fails and
    // would end the sequence at its first step.
    sub_->answers.set("install", ostra_test::Answer::of(0));
    sub_->answers.set("RunFiles", ostra_test::Answer::of(0));
    sub_->answers.set("rewriteActionLogVariables", ostra_test::Answer::of(0));
    ScopedErrorChain error;
    parent_.installEmbedded(error.out(), "sub", &ui_);
    EXPECT_FALSE(error) << shownChain(error.get());
    EXPECT_EQ(sub_->GetState(), 0);
    EXPECT_EQ(sub_->calls.of("registerApplication").size(), 1u);
    // Exactly one run, for the PostInstall files.
    EXPECT_EQ(sub_->calls.of("RunFiles"), std::vector<std::string>{"RunFiles(PostInstall)"});
    std::ifstream answers(workspace_.path() + "/config.xml");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(answers), {}), "the parent's answers");
    EXPECT_TRUE(ui_.calls.of("appendLog").empty());
}

TEST_F(InstallEmbedded, AFailedRegistrationIsWrapped) {
    sub_->answers.set("install", ostra_test::Answer::of(0));
    // The install succeeds and the next step fails. The chain then has the wrapper with the alias
    // first and the cause with its own code -5 behind it.
    sub_->answers.set("registerApplication", ostra_test::Answer::failure(-5, "the list is read-only"));
    ScopedErrorChain error;
    parent_.installEmbedded(error.out(), "sub", &ui_);
    EXPECT_EQ(shownChain(error.get()), "-1 Could not register application \"sub\" | -5 the list is read-only");
    // The state follows the installation and not the registration: it is 0 although the call as a
    // whole failed. The PostInstall files are not run for an application that could not be
    // registered.
    EXPECT_EQ(sub_->GetState(), 0);
    EXPECT_TRUE(sub_->calls.of("RunFiles").empty());
}

}  // namespace
