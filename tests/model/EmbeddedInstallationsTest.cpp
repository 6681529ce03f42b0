#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/payload/OverlayFormat.h"
#include "model/Installer.h"
#include "support/errors/ErrorChain.h"

#include "common/Packer.h"
#include "common/ShownChain.h"
#include "model_common/CapturedLog.h"
#include "model_common/RecordingBackEnd.h"

namespace {

using ostra_test::shownChain;

// A back end whose embedded installers are back ends of the same kind, made as the platform
// back end makes them.
class NestingBackEnd : public ostra_test::RecordingBackEnd {
public:
    NestingBackEnd() { answers.set("readFileSets", ostra_test::Answer::of(0)); }

    void createEmbeddedInstaller(ErrorChain** error, const InstallationEntry& entry) override {
        calls.note("createEmbeddedInstaller", entry.record.alias);
        std::unique_ptr<Installer> holder(new NestingBackEnd());
        commonInitEmbeddedInstaller(error, holder, entry);
    }

    const NestingBackEnd* embedded(int32_t index) const {
        return index < embeddedInstallers_.count() ? static_cast<const NestingBackEnd*>(embeddedInstallers_[index])
                                                   : nullptr;
    }
    int32_t embeddedCount() const { return embeddedInstallers_.count(); }
    std::string alias() const { return embeddedAlias_.c_str() != nullptr ? embeddedAlias_.c_str() : ""; }
    PFileConsole* log() const { return debugLog_; }
    int32_t graphical() const { return graphical_; }
    std::string fullName() {
        char buffer[256] = {};
        return GetFullName(buffer, sizeof buffer) == 0 ? buffer : "(none)";
    }
};

std::string descriptionWith(const std::string& inside) {
    return "<OstraGroupInstallation><ProductDesc><Fullname>Parent</Fullname></ProductDesc>" + inside +
           "</OstraGroupInstallation>";
}

// A nested installation's payload as the packer writes it.
std::string nested(const std::string& alias, const std::string& description) {
    return "{\"alias\": \"" + alias + "\", \"name\": \"" + alias + ".exe\", \"payload\": {\"installer_files\": " +
           "[{\"alias\": \"install.xml\", \"text\": \"" + description + "\"}], \"product_files\": []}}";
}

class EmbeddedInstallations : public ::testing::Test {
protected:
    // Packs the parent's description with the nested installations and initialises the parent
    // from it, with its product files and installations.
    void load(const std::string& description, const std::string& installations) { load(parent_, description, installations); }
    void load(NestingBackEnd& parent, const std::string& description, const std::string& installations) {
        const std::string json = "{\"installer_files\": [{\"alias\": \"install.xml\", \"file\": \"install.xml\"}], "
                                 "\"product_files\": [], \"installations\": [" + installations + "]}";
        workspace_.writeFile("install.xml", description);
        std::string bytes, layout, message;
        ASSERT_TRUE(workspace_.pack(json, bytes, layout, message)) << message;
        workspace_.writeFile("setup.bin", bytes);
        parent.setDebugLog(&log_, 0);
        ScopedErrorChain error;
        parent.init(error.out(), (workspace_.path() + "/setup.bin").c_str(), 0, Installer::kInitBackup);
        ASSERT_FALSE(error) << shownChain(error.get());
        parent.loadPayload(error.out());
        ASSERT_FALSE(error) << shownChain(error.get());
    }

    ostra_test::PackerWorkspace workspace_;
    ostra_test::CapturedLog log_;
    NestingBackEnd parent_;
};

constexpr const char* kSubDescription =
    "<OstraGroupInstallation><ProductDesc><Fullname>Sub</Fullname></ProductDesc></OstraGroupInstallation>";

TEST_F(EmbeddedInstallations, TwoElementsWithOneAliasMakeTwoInstallersAndTheLookupFindsTheFirst) {
    load(descriptionWith("<InstallationBinary Alias=\"sub\">sub.exe</InstallationBinary>"
                         "<Group><InstallationBinary alias=\"sub\">again.exe</InstallationBinary></Group>"),
         nested("sub", kSubDescription));
    log_.clear();
    ScopedErrorChain error;
    parent_.initEmbeddedInstallations(error.out());
    ASSERT_FALSE(error) << shownChain(error.get());
    ASSERT_EQ(parent_.embeddedCount(), 2);
    EXPECT_EQ(parent_.findEmbeddedInstaller("sub"), 0);
    auto* first = const_cast<NestingBackEnd*>(parent_.embedded(0));
    EXPECT_EQ(first->alias(), "sub");
    EXPECT_EQ(first->fullName(), "Sub") << "its own description";
    EXPECT_EQ(first->log(), &log_);
    // Each embedded installer loads its own description, on the parent's console.
    const std::vector<std::string> one = {"Decompressing installation file", "Parsing installation file",
                                          "sub: Start initializing installer", "sub: Getting product description",
                                          "sub: Getting file sets", "sub: End initializing embedded installer"};
    std::vector<std::string> both = one;
    both.insert(both.end(), one.begin(), one.end());
    EXPECT_EQ(log_.lines(), both);
}

TEST_F(EmbeddedInstallations, TheFirstFailureEndsTheWalkAndEarlierInstallersStay) {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NestingBackEnd parent;
        log_.clear();
        load(parent, descriptionWith(std::string("<InstallationBinary Alias=\"sub\">sub.exe</InstallationBinary>") +
                             c.second + "<InstallationBinary Alias=\"sub\">late.exe</InstallationBinary>"),
             nested("sub", kSubDescription) + ", " + nested("bare", "<OstraGroupInstallation/>"));
        ScopedErrorChain error;
        parent.initEmbeddedInstallations(error.out());
        EXPECT_EQ(shownChain(error.get()), c.error);
        EXPECT_EQ(parent.embeddedCount(), 1) << "the first stays, the one after the failure is not made";
    }
}

TEST_F(EmbeddedInstallations, NoElementIsSuccess) {
    load(descriptionWith(""), nested("sub", kSubDescription));
    ScopedErrorChain error;
    parent_.initEmbeddedInstallations(error.out());
    EXPECT_FALSE(error);
    EXPECT_EQ(parent_.embeddedCount(), 0);
    EXPECT_TRUE(parent_.calls.of("createEmbeddedInstaller").empty());
}

}  // namespace
