// The wizard as a user meets it: the packed installer of the build started on this test's
// display without -gui=0, its window found and its buttons clicked with the real pointer
// (xdotool), each page told by the size the window takes for it, photographed, the payload's
// file installed by the copy page, and the run's end. The description has a splash screen, which
// shows while the installer starts and goes when the wizard opens.
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/Packer.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShellQuote.h"
#include "gui/GuiHarness.h"
#include "gui/GuiScale.h"
#include "gui/ImageFixtures.h"
#include "host/Environment.h"
#include "host/Process.h"
#include "host/Time.h"

namespace {

namespace fs = std::filesystem;

// The window's title begins with the product's name. Four pages, each of its own size, with a
// Next button at its bottom right: the copy page installs the payload's file when it is entered.
const char kTitle[] = "^Wizard Run";
struct Page {
    const char* name;
    int32_t width;
    int32_t height;
};
constexpr Page kPages[] = {
    {"Welcome", 400, 300}, {"Settings", 460, 330}, {"CopyProgress", 440, 310}, {"Finish", 420, 280}};
constexpr size_t kPageCount = sizeof kPages / sizeof kPages[0];

std::string pageXml(const Page& page, const char* special, const char* label) {
    return std::string("<") + page.name + " w='" + std::to_string(page.width) + "' h='" +
           std::to_string(page.height) + "'" + special + "><Text x='20' y='20' w='300' h='20'>The " + page.name +
           " page.</Text><Button x='100' y='50' HAlign='right' VAlign='bottom' Name='Next'>" + label +
           "</Button></" + page.name + ">";
}

std::string description() {
    return std::string("<?xml version='1.0' encoding='UTF-8'?><OstraGroupInstallation>"
                       "<ProductDesc><Fullname>Wizard Run</Fullname><MajorVersion>1</MajorVersion>"
                       "<MinorVersion>0</MinorVersion></ProductDesc>"
                       "<DefValues><Value Name='INSTALL_DIR' DataType='value'>C:\\Program Files\\Wizard Run</Value>"
                       "</DefValues><Installation><SplashScreen width='300' height='200'>splash</SplashScreen>"
                       "<Uninstall>"
                       "<InstallLogFile>[INSTALL_DIR]\\install.log</InstallLogFile>"
                       "<InstallBackupFile>[INSTALL_DIR]\\install.bak</InstallBackupFile>"
                       "<UninstallXmlFile>[INSTALL_DIR]\\uninstall.xml</UninstallXmlFile></Uninstall></Installation>"
                       "<FileSets><FileSet Name='main'><FN Dest='[INSTALL_DIR]' Alias='readme'>readme.txt</FN>"
                       "</FileSet></FileSets><Dialogs>") +
           pageXml(kPages[0], "", "&amp;Next") + pageXml(kPages[1], "", "&amp;Next") +
           pageXml(kPages[2], "", "&amp;Next") + pageXml(kPages[3], " Special='Finish'", "&amp;Finish") +
           "</Dialogs></OstraGroupInstallation>";
}

// The splash screen's picture, as the packer's hexadecimal content.
std::string splashHex() {
    const ostra_test::Bytes png = ostra_test::makePng(120, 80, 2, 8, ostra_test::repeated({40, 90, 200}, 120 * 80));
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : png) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

std::string jsonText(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// What the command printed on standard output; empty when it failed.
std::string commandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[256];
    for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, read);
    return pclose(pipe) == 0 ? output : std::string();
}

// The screen rectangle of the visible window with the title, if there is one.
bool findWindow(wxRect& rectangle) {
    std::istringstream ids(commandOutput("xdotool search --onlyvisible --name " + ostra_test::shellQuote(kTitle)));
    std::string id;
    if (!(ids >> id)) return false;
    std::istringstream shell(commandOutput("xdotool getwindowgeometry --shell " + id));
    int x = -1, y = -1, width = -1, height = -1;
    for (std::string line; std::getline(shell, line);) {
        std::sscanf(line.c_str(), "X=%d", &x);
        std::sscanf(line.c_str(), "Y=%d", &y);
        std::sscanf(line.c_str(), "WIDTH=%d", &width);
        std::sscanf(line.c_str(), "HEIGHT=%d", &height);
    }
    if (width < 1 || height < 1) return false;
    rectangle = wxRect(x, y, width, height);
    return true;
}

// Waits until the window has the size (it shows that page), up to the time; where it is then.
bool waitForSize(wxSize size, int milliseconds, wxRect& rectangle) {
    const uint64_t deadline = host::monotonicMilliseconds() + static_cast<uint64_t>(milliseconds);
    for (;;) {
        if (findWindow(rectangle) && rectangle.GetSize() == size) return true;
        if (host::monotonicMilliseconds() >= deadline) return false;
        host::sleepMilliseconds(50);
    }
}

// The installer's scale, which it measures as this program does.
double installerScale() {
    wxBitmap bitmap(512, 512, wxDisplayDepth());
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    return guiScaleForTextWidth(dc.GetTextExtent("The quick brown fox jumps over the lazy dog").GetWidth());
}

int32_t scaled(int32_t value) { return static_cast<int32_t>(value * installerScale()); }

wxSize scaledPage(const Page& page) { return wxSize(scaled(page.width), scaled(page.height)); }

// A real click in the middle of the page's Next button (80 x 30 units, 100 and 50 units from the
// bottom right corner).
void clickNext(const wxRect& window, const Page& page) {
    const wxSize size = scaledPage(page);
    const int x = window.x + size.x - scaled(100) + scaled(80) / 2;
    const int y = window.y + size.y - scaled(50) + scaled(30) / 2;
    const std::string command = "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(WizardRun, NextShowsEachPageAndFinishEndsTheRunWithSuccess) {
    ostra_test::PackerWorkspace workspace;
    std::string output, layout, message;
    ASSERT_TRUE(workspace.pack("{\"executable\": " + jsonText(OSTRA_INSTALLER_EXE) +
                                   ", \"installer_files\": [{\"alias\": \"install.xml\", \"text\": " +
                                   jsonText(description()) + "}, {\"alias\": \"splash\", \"hex\": " +
                                   jsonText(splashHex()) +
                                   "}], \"product_files\": [{\"alias\": \"readme\", \"text\": \"Read me\\r\\n\"}], "
                                   "\"trailer\": \"md5sum\"}",
                               output, layout, message))
        << message;
    const std::string setup = workspace.path() + "/setup";
    fs::rename(workspace.path() + "/payload.bin", setup);
    fs::permissions(setup, fs::perms::owner_all);
    fs::create_directories(workspace.path() + "/machine");
    fs::create_directories(workspace.path() + "/tmp");

    host::ProcessOptions options;
    options.input = host::StandardStream::closed();
    options.output = host::StandardStream::file(workspace.path() + "/out.txt", host::StreamOpen::CreateOrTruncate);
    options.error = host::StandardStream::file(workspace.path() + "/err.txt", host::StreamOpen::CreateOrTruncate);
    std::vector<std::string> environment;
    for (const std::string& entry : host::environmentVector()) {
        if (entry.rfind("OSTRA_HOST_ROOT=", 0) != 0 && entry.rfind("TMPDIR=", 0) != 0) environment.push_back(entry);
    }
    environment.push_back("OSTRA_HOST_ROOT=" + workspace.path() + "/machine");
    environment.push_back("TMPDIR=" + workspace.path() + "/tmp");
    options.environment = environment;
    host::Process installer;
    ASSERT_TRUE(host::startProcess(std::vector<std::string>{setup}, options, installer).ok());
    // A run that fails here must not keep its window on the display.
    struct Ender {
        host::Process& process;
        ~Ender() {
            if (!process.wait(0).ok()) static_cast<void>(process.terminate(1));
        }
    } ender{installer};
    auto errors = [&workspace] { return ostra_test::readNativeFile(workspace.path() + "/err.txt").value_or(""); };

    wxRect window;
    for (size_t i = 0; i < kPageCount; ++i) {
        const Page& page = kPages[i];
        SCOPED_TRACE(page.name);
        // The first page waits for the start-up under the sanitizers; a click that came before the
        // window took input is made again.
        bool shown = waitForSize(scaledPage(page), i == 0 ? 90000 : 10000, window);
        if (!shown && i > 0) {
            clickNext(window, kPages[i - 1]);
            shown = waitForSize(scaledPage(page), 10000, window);
        }
        ASSERT_TRUE(shown) << errors();
        ostra_test::settle(300);
        EXPECT_FALSE(ostra_test::saveScreenArea(window, std::string("wizard-run-") + page.name).empty());
        clickNext(window, page);
    }

    // The run ends with the Finish button's click, made again if it was lost.
    if (!installer.wait(10000).ok()) {
        clickNext(window, kPages[kPageCount - 1]);
        ASSERT_TRUE(installer.wait(60000).ok()) << errors();
    }
    uint32_t code = 1;
    ASSERT_TRUE(installer.exitCode(code).ok());
    EXPECT_EQ(code, 0u) << errors();
    wxRect gone;
    EXPECT_FALSE(findWindow(gone));
    const std::string folder = workspace.path() + "/machine/drive_c/Program Files/Wizard Run";
    EXPECT_EQ(ostra_test::readNativeFile(folder + "/readme.txt").value_or("(missing)"), "Read me\r\n");
    EXPECT_TRUE(fs::is_regular_file(folder + "/install.log"));
}

}  // namespace
