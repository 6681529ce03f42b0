/*
 * Tests how Installer::getAppXMLData reads the text of one element from the installation
 * description of another application. The lookup asks the back end for the application's action
 * log, takes the description's file name from the first line of that log, parses the file and
 * keeps the result in a document cache. The fixture writes both files into a workspace and answers
 * the log path from a table, and lookUp returns the text together with the error chain.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/Packer.h"
#include "common/ShownChain.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShownString.h"
#include "model/Installer.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/String.h"

#include "model_common/AnswerTable.h"
#include "model_common/RecordingBackEnd.h"

namespace {

using ostra_test::shownChain;

using ostra_test::Answer;

class Inspected : public ostra_test::RecordingBackEnd {
public:
    using Installer::documentCache_;
};

// The other application's action log names its description, which the back end finds through
// the application's uninstall entry (here: the table).
class InstalledApplicationXml : public ::testing::Test {
protected:
    void SetUp() override {
        workspace_.writeFile("other.xml",
                             "<OstraGroupInstallation><ProductDesc><Fullname>Other</Fullname><Version>4.2</Version>"
                             "</ProductDesc></OstraGroupInstallation>");
        // The blank after the file name and the carriage return are not part of the name; the
        // lookup has to cut them off to find the file.
        workspace_.writeFile("other.log", path("other.xml") + " \r\nC:\\other.bak\r\nNUMVARS\t0\r\n");
        engine_.answers.set("getActionLogPath", "Other", Answer::of(1, path("other.log")));
    }

    std::string path(const std::string& name) const { return workspace_.path() + "/" + name; }

    // The text for the application and path, and the chain as shown.
    std::string lookUp(const char* application, const char* xmlPath, std::string* chain = nullptr) {
        ScopedErrorChain error;
        // Starts with a text of its own, so the empty results expected below show that the call
        // clears it, with or without an error.
        String text("stale");
        engine_.getAppXMLData(error.out(), application, xmlPath, &text);
        if (chain != nullptr) *chain = shownChain(error.get());
        if (error) {
            EXPECT_STREQ(error.get()->location, "Installer::getAppXMLData");
        }
        return ostra_test::shown(text);
    }

    ostra_test::PackerWorkspace workspace_;
    Inspected engine_;
};

TEST_F(InstalledApplicationXml, TheElementIsFoundAndTheDescriptionParsedOnce) {
    std::string chain;
    EXPECT_EQ(lookUp("Other", "/OstraGroupInstallation/ProductDesc/Version", &chain), "4.2");
    EXPECT_EQ(chain, "no error");
    // Served from the cache: the files are not read again.
    std::remove(path("other.xml").c_str());
    std::remove(path("other.log").c_str());
    EXPECT_EQ(lookUp("Other", "OstraGroupInstallation/ProductDesc/Fullname", &chain), "Other");
    EXPECT_EQ(chain, "no error");
    // Two lookups, one question: the second did not even ask for the log's path.
    EXPECT_EQ(engine_.calls.of("getActionLogPath").size(), 1u);
    EXPECT_EQ(engine_.documentCache_->count(), 1);

    // Both files are gone by now, yet the error is about the element: a missing element in a
    // cached document is reported without reading the files again.
    EXPECT_EQ(lookUp("Other", "ProductDesc/Missing", &chain), "");
    EXPECT_EQ(chain, "-1 Could not find the requested data in the installation XML file (ProductDesc/Missing)");
}

TEST_F(InstalledApplicationXml, AnApplicationWithoutActionLogGivesTheEmptyTextAndNoError) {
    engine_.answers.set("getActionLogPath", "Empty", Answer::of(1, ""));
    // Three ways to have no log: no entry in the table, an entry with an empty path, and no
    // application name. The cast gives the list one element type, which a bare nullptr would
    // prevent.
    for (const char* application : {"Unknown", "Empty", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(application != nullptr ? application : "null");
        std::string chain;
        EXPECT_EQ(lookUp(application, "ProductDesc/Fullname", &chain), "");
        EXPECT_EQ(chain, "no error");
    }
    // The cache was made all the same, for the embedded installers to share.
    EXPECT_TRUE(engine_.documentCache_);
}

TEST_F(InstalledApplicationXml, AnActionLogThatLeadsNowhereSaysWhy) {
    workspace_.writeFile("empty.log", "");
    // The name has 1601 characters, more than the 1559 that are accepted.
    workspace_.writeFile("long.log", "/" + std::string(1600, 'x') + "\r\n");
    workspace_.writeFile("broken.log", path("broken.xml") + "\r\n");
    workspace_.writeFile("broken.xml", "<OstraGroupInstallation><A></B></OstraGroupInstallation>");
    engine_.answers.set("getActionLogPath", "Missing", Answer::of(1, path("missing.log")));
    engine_.answers.set("getActionLogPath", "Empty", Answer::of(1, path("empty.log")));
    engine_.answers.set("getActionLogPath", "Long", Answer::of(1, path("long.log")));
    engine_.answers.set("getActionLogPath", "Broken", Answer::of(1, path("broken.log")));
    struct Case {
        const char* application;
        std::string expected;
    } cases[] = {
        {"Missing", "2 Failed opening " + path("missing.log") + " for reading: (2) No such file or directory"},
        {"Empty", "-1 Could not read the installation log file"},
        {"Long", "-1 The installation file name in the action log is longer than 1559 characters"},
        // The parser's own code, whatever its sign.
        {"Broken", "1 Failed parsing installation XML file | 1 Failed parsing XML file: " + path("broken.xml")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.application);
        std::string chain;
        EXPECT_EQ(lookUp(c.application, "ProductDesc", &chain), "");
        // Only the beginning is compared, so whatever the parser adds behind the file name in the
        // last case stays open.
        EXPECT_EQ(chain.substr(0, c.expected.size()), c.expected);
    }
    // None of the failures left a document in the cache.
    EXPECT_EQ(engine_.documentCache_->count(), 0);
}

}  // namespace
