// The payload's files as the front ends ask for them: a file's bytes, where an installation puts
// the file of an alias, and the splash screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Packer.h"
#include "payload/PayloadData.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"

#include "model/TableInstaller.h"
#include "model_common/RecordingUI.h"

namespace {

using model_test::TableInstaller;
using ostra_test::Answer;

// Two file sets share the alias "app", so document order decides which one is found. The first
// Dest mixes slashes and ends in two of them, to show that the result has single backslashes. The
// files with a directory in their text show that its last component is what follows the Dest.
const std::string kFileSets = R"(<OstraGroupInstallation><Installation>
  <FileSet>
    <File Alias="app" Dest="[INSTALL_DIR]/bin//">files/app.exe</File>
    <File Alias="readme" Dest="[INSTALL_DIR]">readme.txt</File>
    <File Alias="nodest">nodest.txt</File>
    <File Alias="notext" Dest="[INSTALL_DIR]"></File>
  </FileSet>
  <FileSet>
    <File Alias="app" Dest="[INSTALL_DIR]\second">second.exe</File>
    <File Alias="lib" Dest="[INSTALL_DIR]\lib">payload\lib\core.dll</File>
    <File Alias="long" Dest="[LONG][LONG]">long.txt</File>
    <File Alias="full" Dest="[FULL]">f</File>
    <File Alias="almost" Dest="[ALMOST]">tail.txt</File>
  </FileSet>
</Installation></OstraGroupInstallation>)";

// "result text" of GetFileSetDest into a buffer of the size that held "stale".
std::string fileSetDest(TableInstaller& installer, const char* alias, int32_t size = 2048) {
    // The string is as long as the size passed on, so the getter gets a real buffer of that size.
    std::string buffer(size_t(size), '\0');
    // Six characters are copied so that the terminating zero comes along and the result reads back
    // as "stale" if nothing was written. The size must be at least 6, because a shorter string
    // would grow here and no longer match the size passed on.
    buffer.replace(0, 6, "stale", 6);
    int32_t result = installer.GetFileSetDest(alias, buffer.data(), size);
    return std::to_string(result) + " " + buffer.c_str();
}

// The alias compares with case, and an entry without Dest or without text counts as not found.
// Failures return -1 and leave the caller's buffer as it was, which the expected "stale" shows.
TEST(FileSetDest, TheFirstFileOfTheAliasWithItsDestAndItsLastComponent) {
    TableInstaller installer;
    // Each value fills a whole lookup buffer (1559 characters): a Dest of two of them does not
    // fit the path; one of them leaves no room for the separator, one short of it no room for
    // the file's name.
    installer.variables = {{"INSTALL_DIR", "C:\\Ostra"},
                           {"LONG", std::string(1559, 'l')},
                           {"FULL", std::string(1559, 'f')},
                           {"ALMOST", std::string(1550, 'a')}};
    // The variables are set before any lookup, since each Dest is expanded when the path is asked
    // for. C:\Ostra\bin\app.exe has 20 characters, so with its terminating zero it fits a size of
    // 21 and fails at 20. For "almost", 1550 characters, the separator and the 8 of tail.txt make
    // exactly 1559, the longest path that still works.
    ASSERT_TRUE(installer.describe(kFileSets));
    struct Case {
        const char* alias;
        int32_t size;
        std::string expected;
    } cases[] = {
        {"app", 2048, "0 C:\\Ostra\\bin\\app.exe"},
        {"readme", 2048, "0 C:\\Ostra\\readme.txt"},
        {"lib", 2048, "0 C:\\Ostra\\lib\\core.dll"},
        {"app", 21, "0 C:\\Ostra\\bin\\app.exe"},
        {"APP", 2048, "-1 stale"},
        {"unknown", 2048, "-1 stale"},
        {"nodest", 2048, "-1 stale"},
        {"notext", 2048, "-1 stale"},
        // A path that does not fit whole is never handed out cut.
        {"app", 20, "-1 stale"},
        {"long", 2048, "-1 stale"},
        {"full", 2048, "-1 stale"},
        {"almost", 2048, "0 " + std::string(1550, 'a') + "\\tail.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " into " + std::to_string(c.size));
        EXPECT_EQ(fileSetDest(installer, c.alias, c.size), c.expected);
    }
    // Now 1558 characters and the separator already make 1559, so not even the first letter of
    // tail.txt has room.
    installer.variables["ALMOST"] = std::string(1558, 'a');
    EXPECT_EQ(fileSetDest(installer, "almost"), "-1 stale") << "the separator fits, the name does not";

    // A null alias, a null buffer and a size of 0 are refused before anything is written, so one
    // buffer can serve the calls and be checked once at the end.
    char buffer[8] = "stale";
    EXPECT_EQ(installer.GetFileSetDest(nullptr, buffer, sizeof buffer), -1);
    EXPECT_EQ(installer.GetFileSetDest("app", nullptr, 100), -1);
    EXPECT_EQ(installer.GetFileSetDest("app", buffer, 0), -1);
    EXPECT_STREQ(buffer, "stale");
}

// An installer whose payload holds a small image and an empty file.
class PayloadFiles : public ::testing::Test {
protected:
    // 3005 bytes, the size the splash screen call is expected to report.
    const std::string image_ = std::string(3000, 'i') + "image";

    // The order matters: the packer reads the three files from the workspace, and the payload must
    // be on disk before an installer opens it. The images are packed as installer files and the
    // program as a product file, so both kinds can be looked up by alias.
    void SetUp() override {
        workspace_.writeFile("splash.png", image_);
        workspace_.writeFile("empty.png", "");
        workspace_.writeFile("app.exe", "program");
        std::string bytes, layout, message;
        ASSERT_TRUE(workspace_.pack(R"({"installer_files": [{"alias": "splash.png", "file": "splash.png"},)"
                                    R"( {"alias": "empty.png", "file": "empty.png"}],)"
                                    R"( "product_files": [{"alias": "app.exe", "file": "app.exe"}]})",
                                    bytes, layout, message))
            << message;
        workspace_.writeFile("payload.bin", bytes);
        open(installer_);
    }

    // Both kinds of files are requested, because the tests read from each. A failed assertion
    // leaves only this function, not the test that called it.
    void open(TableInstaller& installer) {
        std::string path = workspace_.path() + "/payload.bin";
        ScopedErrorChain error;
        installer.payload_.init(error.out(), path.c_str(), 0,
                                DecompressManager::kRequestInstallerFiles | DecompressManager::kRequestProductFiles);
        ASSERT_FALSE(error) << error.get()->message;
    }

    // What the front end was shown and the warnings of readSplashScreen over the description,
    // with a graphical front end or a console one.
    std::vector<std::string> splash(const std::string& element, bool graphical) {
        // A new installer for each call keeps the log free of earlier warnings. It needs its own
        // open payload, since the image is read from there.
        TableInstaller installer;
        open(installer);
        // An expectation and not an assertion, because a fatal assertion cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(installer.describe("<OstraGroupInstallation><Installation>" + element +
                                       "</Installation></OstraGroupInstallation>"));
        ostra_test::RecordingUI ui;
        ui.answers.set("isGraphical", Answer::of(graphical ? 1 : 0));
        installer.readSplashScreen(&ui);
        // Calls come first and warnings after them, in one list, so that an unexpected entry of
        // either kind makes the comparison fail.
        std::vector<std::string> seen = ui.calls.of("showSplashScreen");
        for (const std::string& line : installer.log.lines()) seen.push_back(line);
        return seen;
    }

    // Declared before the installer so that it is destroyed after it: the installer that opened
    // the payload goes first, the directory holding the payload last.
    ostra_test::PackerWorkspace workspace_;
    TableInstaller installer_;
};

TEST_F(PayloadFiles, AliasDataComesFromThePayloadWithTheReadersError) {
    PayloadData data;
    ScopedErrorChain error;
    installer_.GetAliasData(error.out(), "splash.png", &data);
    ASSERT_FALSE(error) << error.get()->message;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.buffer), size_t(data.size)), image_);
    // The same record is passed again with its buffer still set. Freeing that buffer here first
    // would make the reader free it a second time.
    installer_.GetAliasData(error.out(), "app.exe", &data);
    ASSERT_FALSE(error);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.buffer), size_t(data.size)), "program")
        << "the record's earlier buffer is freed by the reader";
    // The buffer of the last successful read belongs to the caller, who frees it.
    heapFree(data.buffer);

    // The payload reader is asked directly first, and its error becomes the expected value. The
    // test thus checks that GetAliasData passes the code and message on unchanged, without fixing
    // their wording here.
    PayloadData missing;
    ScopedErrorChain expected;
    installer_.payload_.decompressFileWithDigest(expected.out(), "missing.png", &missing.size, &missing.buffer,
                                                 nullptr);
    ASSERT_TRUE(expected);
    installer_.GetAliasData(error.out(), "missing.png", &missing);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.code(), expected.code());
    EXPECT_STREQ(error.get()->message, expected.get()->message);
    // A failed read leaves no buffer behind, so there is nothing to free.
    EXPECT_EQ(missing.buffer, nullptr);
}

// The splash screen is shown only with a graphical front end, image data and two usable
// dimensions. A console front end gets neither the call nor a warning, even though the element is
// complete. The capital H in the first case shows that the height attribute is found regardless of
// case.
TEST_F(PayloadFiles, SplashScreen) {
    // The alias and the size follow this text. A missing alias, an empty file and an element
    // without text end in the same warning with size 0.
    const std::string notFound = "WARNING: SplashScreen specified but splash image data was not found or is empty: ";
    // One warning covers a missing dimension, a zero and a text that is not a number.
    const std::string badSize = "WARNING: SplashScreen dimensions are invalid or not specified.";
    struct Case {
        const char* element;
        bool graphical;
        std::vector<std::string> expected;
    } cases[] = {
        {R"(<SplashScreen width="300" Height="200">splash.png</SplashScreen>)", true,
         {"showSplashScreen(3005, 300, 200)"}},
        {R"(<SplashScreen width="300" height="200">splash.png</SplashScreen>)", false, {}},
        {R"(<Other>splash.png</Other>)", true, {}},
        {R"(<SplashScreen width="300" height="200">missing.png</SplashScreen>)", true,
         {notFound + "alias=missing.png, size=0"}},
        {R"(<SplashScreen width="300" height="200">empty.png</SplashScreen>)", true,
         {notFound + "alias=empty.png, size=0"}},
        {R"(<SplashScreen width="300" height="200"></SplashScreen>)", true, {notFound + "alias=, size=0"}},
        {R"(<SplashScreen width="300">splash.png</SplashScreen>)", true, {badSize}},
        {R"(<SplashScreen width="0" height="200">splash.png</SplashScreen>)", true, {badSize}},
        {R"(<SplashScreen width="wide" height="200">splash.png</SplashScreen>)", true, {badSize}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + (c.graphical ? " graphical" : " console"));
        EXPECT_EQ(splash(c.element, c.graphical), c.expected);
    }
}

}  // namespace
