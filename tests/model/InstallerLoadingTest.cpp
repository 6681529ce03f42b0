/*
 * Tests how the Installer loads an installation, from a payload or through an action log. From a
 * payload, init reads the header and the installer files and parses the description at once; for
 * an uninstallation it only opens the log, and unpackAndParseXML later reads the description named
 * on the log's first line. loadPayload and releasePayloadState bring in and drop the product
 * files. The tests share payloads that are packed once, look at the loading state through Loader,
 * and compare error chains as text. The description size seam belongs to the class, not to an
 * engine, so the fixture resets it after each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/Packer.h"
#include "common/ShownChain.h"
#include "common/ScopedMachineRoot.h"
#include "payload/PayloadData.h"
#include "model/Installer.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"

#include "model_common/CapturedLog.h"
#include "model_common/RecordingBackEnd.h"

namespace {

using ostra_test::shownChain;

// The installer's loading state, for the checks.
class Loader : public ostra_test::RecordingBackEnd {
public:
    using Installer::description_;
    using Installer::files_;
    using Installer::fileSets_;
    using Installer::initFlags_;
    using Installer::openActionLog_;
    using Installer::payload_;
    using Installer::payloadOffset_;
    using Installer::payloadPath_;
};

const std::string kDescription =
    "<?xml version=\"1.0\"?>\n<OstraGroupInstallation>\n <ProductDesc><Fullname>Loaded</Fullname></ProductDesc>\n"
    "</OstraGroupInstallation>\n";
// Accepted without the parser's checks, refused with them: a closing tag that names another
// element.
const std::string kLooseDescription = "<OstraGroupInstallation><ProductDesc></Product></OstraGroupInstallation>";

// Packed once for the suite: the packer is a program of its own.
struct Payloads {
    ostra_test::PackerWorkspace workspace;
    std::string plain;       // the description, two product files and an embedded installation
    std::string offset;      // the same behind 777 zero bytes
    std::string loose;       // kLooseDescription as install.xml
    std::string noDescription;
    std::string emptyDescription;  // an install.xml of no bytes
};

std::string packed(const ostra_test::PackerWorkspace& workspace, const std::string& name, const std::string& json) {
    std::string bytes, layout, message;
    // pack takes the JSON and fills the three strings. A refusal is recorded with ADD_FAILURE
    // because ASSERT returns without a value and cannot be used in a function that returns a
    // string; the caller then gets an empty path.
    if (!workspace.pack(json, bytes, layout, message)) {
        ADD_FAILURE() << "the packer refused " << json << ": " << message;
        return {};
    }
    workspace.writeFile(name, bytes);
    return workspace.path() + "/" + name;
}

// The first test that asks does the packing, and the others get the same object. Tests must leave
// these files alone: a change in the shared workspace would reach the tests that run later.
const Payloads& payloads() {
    // Kept for the rest of the run; its workspace goes when the program ends.
    static const std::unique_ptr<Payloads> made = [] {
        auto p = std::make_unique<Payloads>();
        const ostra_test::PackerWorkspace& w = p->workspace;
        w.writeFile("install.xml", kDescription);
        w.writeFile("loose.xml", kLooseDescription);
        w.writeFile("app.exe", std::string(3000, 'a'));
        const std::string installer = "\"installer_files\": [{\"alias\": \"install.xml\", \"file\": \"install.xml\"}]";
        const std::string product =
            "\"product_files\": [{\"alias\": \"app.exe\", \"file\": \"app.exe\"}, {\"alias\": \"readme.txt\", "
            "\"text\": \"read me\"}]";
        const std::string installations =
            "\"installations\": [{\"alias\": \"sub\", \"name\": \"sub.exe\", \"payload\": {" + installer +
            ", \"product_files\": []}}]";
        p->plain = packed(w, "plain.bin", "{" + installer + ", " + product + ", " + installations + "}");
        // Leaves out the embedded installation and puts 777 bytes in front, so it can be read only
        // when init is told the same offset.
        p->offset = packed(w, "offset.bin", "{" + installer + ", " + product + ", \"binary_offset\": 777}");
        p->loose = packed(w, "loose.bin",
                          "{\"installer_files\": [{\"alias\": \"install.xml\", \"file\": \"loose.xml\"}], " + product +
                              "}");
        p->noDescription = packed(w, "none.bin",
                                  "{\"installer_files\": [{\"alias\": \"splash.png\", \"text\": \"x\"}], " + product + "}");
        p->emptyDescription = packed(w, "empty.bin",
                                     "{\"installer_files\": [{\"alias\": \"install.xml\", \"text\": \"\"}], " + product + "}");
        return p;
    }();
    return *made;
}

class InstallerLoading : public ::testing::Test {
protected:
    void SetUp() override { engine_.setDebugLog(&log_, 0); }
    void TearDown() override { Installer::setDescriptionSizeSeam(nullptr); }

    std::vector<std::string> logLines() const { return log_.lines(); }

    // An action log in the workspace whose first line is given.
    std::string actionLog(const std::string& firstLine, const std::string& name = "install.log") {
        // firstLine has to bring its own line ending, or the backup path would run into the name.
        workspace_.writeFile(name, firstLine + "C:\\Backup\\install.bak\r\nNUMVARS\t0\r\n");
        return workspace_.path() + "/" + name;
    }

    std::string workspacePath(const std::string& name) const { return workspace_.path() + "/" + name; }

    ostra_test::PackerWorkspace workspace_;
    ostra_test::CapturedLog log_;
    Loader engine_;
};

TEST_F(InstallerLoading, AnInstallationLoadsTheInstallerFilesAndParsesTheDescriptionWithEveryCheck) {
    ScopedErrorChain error;
    engine_.init(error.out(), payloads().plain.c_str(), 0, Installer::kInitBackup);
    ASSERT_FALSE(error) << shownChain(error.get());
    EXPECT_GT(engine_.description_.GetTagCount(), 0);
    EXPECT_STREQ(engine_.description_.GetTag(engine_.description_.FindTag("Fullname", -1))->text, "Loaded");
    EXPECT_EQ(engine_.initFlags_, Installer::kInitBackup);
    EXPECT_STREQ(engine_.payloadPath_, payloads().plain.c_str());
    // Header and installer files, but no product files: those wait for loadPayload.
    EXPECT_EQ(engine_.payload_.state(), DecompressManager::kStateHeaderRead | DecompressManager::kStateInstallerFiles);
    EXPECT_EQ(engine_.openActionLog_, nullptr);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"Decompressing installation file", "Parsing installation file"}));

    // A second parse does nothing: no line, no second copy of the tags.
    const int32_t tags = engine_.description_.GetTagCount();
    engine_.unpackAndParseXML(error.out());
    EXPECT_FALSE(error);
    EXPECT_EQ(engine_.description_.GetTagCount(), tags);
    EXPECT_EQ(logLines().size(), 2u);
}

TEST_F(InstallerLoading, TheModeChoosesWhatIsLoadedAndASeparatePayloadIsReadAtItsOffset) {
    // The state bits show what was read: of the modes tried here only kInitProductFiles adds the
    // product files, while 0 and kInitBackup end in the same state.
    struct Case {
        const char* what;
        std::string path;
        int64_t offset;
        uint8_t mode;
        uint32_t state;
    } cases[] = {
        {"installer files alone", payloads().plain, 0, 0,
         DecompressManager::kStateHeaderRead | DecompressManager::kStateInstallerFiles},
        {"with the product files", payloads().plain, 0, Installer::kInitProductFiles,
         DecompressManager::kStateHeaderRead | DecompressManager::kStateInstallerFiles |
             DecompressManager::kStateProductFiles},
        {"behind an offset", payloads().offset, 777, Installer::kInitBackup,
         DecompressManager::kStateHeaderRead | DecompressManager::kStateInstallerFiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loader engine;
        ScopedErrorChain error;
        engine.init(error.out(), c.path.c_str(), c.offset, c.mode);
        ASSERT_FALSE(error) << shownChain(error.get());
        EXPECT_EQ(engine.payload_.state(), c.state);
        EXPECT_EQ(engine.payloadOffset_, c.offset);
        EXPECT_EQ(engine.initFlags_, c.mode);
        EXPECT_GT(engine.description_.GetTagCount(), 0);
    }
}

TEST_F(InstallerLoading, AnInstallationThatCannotLoadItsDescriptionSaysWhy) {
    // The expected text is the start of the chain. Where init adds a report of its own, that one
    // comes first, with the lower report as its cause; where the text is empty, the lower report
    // is passed on without one.
    struct Case {
        const char* what;
        std::string path;
        int64_t offset;
        std::string expected;
    } cases[] = {
        {"a payload at the wrong offset", payloads().offset, 0,
         "-1 Failed to initialize decompression. | "},
        {"no description in the payload", payloads().noDescription, 0, ""},
        {"a description that fails a check", payloads().loose, 0, "-1 Failed parsing the installation file! | "},
        // The reader calls an empty file 2, which alone would read as an orderly stop.
        {"an empty description", payloads().emptyDescription, 0,
         "-1 Failed to read the installation file. | 2 Decompressed file is empty."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loader engine;
        ScopedErrorChain error;
        engine.init(error.out(), c.path.c_str(), c.offset, 0);
        ASSERT_TRUE(error);
        // The empty description passes only because init wraps the reader's 2 in a report with -1.
        EXPECT_LT(error.code(), 0) << "a failure, never a stop";
        const std::string chain = shownChain(error.get());
        EXPECT_EQ(chain.substr(0, c.expected.size()), c.expected);
        // The cause below is the reader's or the parser's own report, passed on whole.
        ASSERT_NE(c.expected.empty() ? error.get() : error.get()->cause, nullptr) << chain;
        // Picks the report that came from below: the first one when init added nothing, else its
        // cause. Either way it must name another location than init.
        EXPECT_STRNE((c.expected.empty() ? error.get() : error.get()->cause)->location, "Installer::init");
    }
}

TEST_F(InstallerLoading, APathLongerThanAPathBufferIsRefusedNotCut) {
    const std::string longPath = "/tmp/" + std::string(1995, 'p');
    ScopedErrorChain error;
    engine_.init(error.out(), longPath.c_str(), 12, 0);
    // The path has 5 + 1995 = 2000 characters, too many for the message to be shown whole, so the
    // expected text is cut the same way: "-1 " and the first 510 characters of the message make
    // 513.
    EXPECT_EQ(shownChain(error.get()), ("-1 Installer file path too long: " + longPath).substr(0, 513));
    EXPECT_STREQ(error.get()->location, "Installer::init");
    // Nothing from the refused call is kept: neither the path, nor the offset 12, nor the mode 0.
    // The kInitBackup below is the value a new engine starts with.
    EXPECT_STREQ(engine_.payloadPath_, "");
    EXPECT_EQ(engine_.payloadOffset_, 0);
    EXPECT_EQ(engine_.initFlags_, Installer::kInitBackup);
}

TEST_F(InstallerLoading, AnUninstallationOpensTheLogAndLaterParsesTheFileOnItsFirstLine) {
    // The road of the action log parses without the checks.
    workspace_.writeFile("described.xml", kLooseDescription);
    const std::string log = actionLog(workspacePath("described.xml") + "  \t \r\n");
    ScopedErrorChain error;
    engine_.init(error.out(), log.c_str(), 0, Installer::kInitUninstallation);
    ASSERT_FALSE(error) << shownChain(error.get());
    ASSERT_NE(engine_.openActionLog_, nullptr);
    // init has only opened the log: nothing is parsed, no payload path is stored and no progress
    // line is written until unpackAndParseXML runs.
    EXPECT_EQ(engine_.description_.GetTagCount(), 0);
    EXPECT_STREQ(engine_.payloadPath_, "");
    EXPECT_TRUE(logLines().empty());

    // Read from anywhere in the log: it is read again from its start.
    std::fseek(engine_.openActionLog_, 20, SEEK_SET);
    engine_.unpackAndParseXML(error.out());
    ASSERT_FALSE(error) << shownChain(error.get());
    EXPECT_GE(engine_.description_.FindTag("ProductDesc", -1), 0);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"Reading installation file name from action log",
                                                    "Reading installation file", "Parsing installation file"}));

    // Closing the log belongs to the clean-up: the pointer must be null afterwards, so that the
    // closed file is not used again.
    EXPECT_EQ(engine_.cleanupTempFiles(), 0);
    EXPECT_EQ(engine_.openActionLog_, nullptr);
}

TEST_F(InstallerLoading, TheFirstLineIsReadWholeAndANameThatDoesNotFitIsRefused) {
    // A description whose path has exactly 1559 characters.
    std::string fitting = workspace_.path();
    while (fitting.size() < 1500) fitting += "/directory";
    // The path grows through directories, since file systems limit the length of a single name.
    // The last name fills up the rest: at 1503 characters, 1559 - 1503 - 5 = 51 letters, which
    // with the slash and ".xml" give 1503 + 1 + 51 + 4 = 1559.
    fitting += "/" + std::string(1559 - fitting.size() - 5, 'd') + ".xml";
    ASSERT_EQ(fitting.size(), 1559u);
    ostra_test::writeNativeFile(fitting, kDescription);
    // The limit is on the name, not on the line: 1559 characters and 600 blanks pass, one more
    // character of name does not. The last case fixes the code alone and leaves the text of that
    // report open.
    struct Case {
        const char* what;
        std::string firstLine;
        std::string expected;
    } cases[] = {
        // The blanks behind a name that fits are not part of it, however many there are.
        {"a name of 1559 characters with 600 blanks", fitting + std::string(600, ' ') + "\r\n", "no error"},
        {"a name of 1560 characters", fitting + "x\r\n",
         "-1 The installation file name in the action log is longer than 1559 characters"},
        {"a name of 2000 characters", "/" + std::string(1999, 'n') + "\r\n",
         "-1 The installation file name in the action log is longer than 1559 characters"},
        // Nothing to read is a failure, though the runtime sets no error number for it.
        {"an empty log", "", "-1 Could not obtain XML file name from action log: (0) "},
        {"a missing description", workspacePath("none.xml") + "\n", "2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loader engine;
        workspace_.writeFile("case.log", c.firstLine);
        ScopedErrorChain error;
        engine.init(error.out(), workspacePath("case.log").c_str(), 0, Installer::kInitUninstallation);
        ASSERT_FALSE(error) << shownChain(error.get());
        engine.unpackAndParseXML(error.out());
        const std::string chain = shownChain(error.get());
        EXPECT_EQ(chain.substr(0, c.expected.size()), c.expected);
        // Tags and an error exclude each other: a failed load leaves no half-parsed description.
        EXPECT_EQ(engine.description_.GetTagCount() > 0, !error);
    }
}

TEST_F(InstallerLoading, AMissingActionLogGivesTheRuntimesText) {
    const std::string missing = workspacePath("missing.log");
    ScopedErrorChain error;
    engine_.init(error.out(), missing.c_str(), 0, Installer::kInitUninstallation);
    EXPECT_EQ(shownChain(error.get()), "-1 Failed to open the uninstallation log file: " + missing +
                                           " (error: (2) No such file or directory)");
    EXPECT_EQ(engine_.openActionLog_, nullptr);
}

// Both functions ignore the real size they are given and put another in its place, so the limit
// can be tested with a tiny description instead of a file of two gigabytes.
int64_t atTheLimit(int64_t) { return Installer::kMaxDescriptionSize; }
int64_t pastTheLimit(int64_t) { return Installer::kMaxDescriptionSize + 1; }

TEST_F(InstallerLoading, TheSizeLimitLetsTheLargestDescriptionThroughAndNotOneByteMore) {
    for (bool uninstallation : {false, true}) {
        SCOPED_TRACE(uninstallation ? "from the action log" : "from the payload");
        for (auto seam : {atTheLimit, pastTheLimit}) {
            // Set before init, since the payload road already checks the size there.
            Installer::setDescriptionSizeSeam(seam);
            Loader engine;
            ScopedErrorChain error;
            if (uninstallation) {
                workspace_.writeFile("limit.xml", kDescription);
                engine.init(error.out(), actionLog(workspacePath("limit.xml") + "\r\n").c_str(), 0,
                            Installer::kInitUninstallation);
                ASSERT_FALSE(error);
                engine.unpackAndParseXML(error.out());
            } else {
                engine.init(error.out(), payloads().plain.c_str(), 0, 0);
            }
            if (seam == atTheLimit) {
                EXPECT_FALSE(error) << shownChain(error.get());
                EXPECT_GT(engine.description_.GetTagCount(), 0);
            } else {
                // 2147483648 is kMaxDescriptionSize + 1, so the limit itself is 2147483647, the
                // largest value of an int32_t.
                EXPECT_EQ(shownChain(error.get()), "-1 Installation file too big for parsing. (size: 2147483648)");
                EXPECT_EQ(engine.description_.GetTagCount(), 0);
            }
        }
    }
}

TEST_F(InstallerLoading, TheProductFilesAndInstallationsComeLaterAndGoAtTheEndButTheHeaderStays) {
    ScopedErrorChain error;
    engine_.init(error.out(), payloads().plain.c_str(), 0, 0);
    ASSERT_FALSE(error) << shownChain(error.get());
    // Mode 0 has read no product files, so neither their aliases nor the embedded installation are
    // known yet.
    EXPECT_FALSE(engine_.payload_.hasAlias("app.exe"));
    EXPECT_FALSE(engine_.payload_.hasInstallation("sub"));

    // Takes no path: it goes back to the payload path that init stored.
    engine_.loadPayload(error.out());
    ASSERT_FALSE(error) << shownChain(error.get());
    EXPECT_TRUE(engine_.payload_.hasAlias("app.exe"));
    EXPECT_TRUE(engine_.payload_.hasInstallation("sub"));

    PayloadData data;
    uint8_t digest[16] = {};
    engine_.decompressAlias(error.out(), "readme.txt", &data, digest);
    ASSERT_FALSE(error) << shownChain(error.get());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.buffer), static_cast<size_t>(data.size)), "read me");
    // One zero byte follows the contents and is not counted in size, so a text file can be used as
    // a C string.
    EXPECT_EQ(data.buffer[data.size], 0);
    // MD5 of "read me".
    EXPECT_EQ(digest[0], 0xef);
    // The buffer held before is freed by the next file.
    engine_.decompressAlias(error.out(), "app.exe", &data, nullptr);
    ASSERT_FALSE(error);
    EXPECT_EQ(data.size, 3000);
    // An unknown alias leaves the earlier contents in place, so data still holds the 3000 bytes of
    // app.exe and the caller still has to free them.
    engine_.decompressAlias(error.out(), "missing", &data, nullptr);
    EXPECT_TRUE(error);
    EXPECT_EQ(data.size, 3000);
    heapFree(data.buffer);

    // Gives both arrays some entries, so that the zero counts below show a release and not arrays
    // that were empty all along.
    ASSERT_TRUE(engine_.files_.setCount(3, true));
    ASSERT_TRUE(engine_.fileSets_.setCount(1, true));
    // A copy and not a reference, because releasePayloadState works on the original.
    const OverlayHeader header = engine_.payload_.getHeader();
    engine_.releasePayloadState();
    EXPECT_EQ(engine_.payload_.state(), DecompressManager::kStateHeaderRead);
    EXPECT_EQ(std::memcmp(&engine_.payload_.getHeader(), &header, sizeof header), 0);
    EXPECT_FALSE(engine_.payload_.hasAlias("app.exe"));
    // Capacity counts too: the memory must be given back, not just the entries dropped.
    EXPECT_EQ(engine_.files_.count() + engine_.files_.capacity(), 0);
    EXPECT_EQ(engine_.fileSets_.count() + engine_.fileSets_.capacity(), 0);
    // The description stays parsed.
    EXPECT_GT(engine_.description_.GetTagCount(), 0);

    // And the payload can be loaded again from the stored path.
    engine_.loadPayload(error.out());
    // The chain still held the failure for "missing" before this reload, so the check also shows
    // that a success leaves no old report behind.
    ASSERT_FALSE(error) << shownChain(error.get());
    EXPECT_TRUE(engine_.payload_.hasAlias("readme.txt"));
}

}  // namespace
