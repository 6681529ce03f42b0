// The graphical start-up: the scale rule, and each case of the toolkit's entry played by the
// probe (tests/gui/probe), one process per case, all started at once on this test's display.
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>
#include <wx/settings.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/HostProgram.h"
#include "common/Packer.h"
#include "gui/GuiScale.h"
#include "gui/WxGUI.h"
#include "host/Process.h"
#include "common/ScopedMachineRoot.h"

namespace {

TEST(GuiScaleRule, TextUpToTheReferenceWidthIsFullSize) {
    const struct {
        int32_t width;
        double scale;
    } cases[] = {
        {0, 1.0}, {236, 1.0}, {237, 1.0}, {238, 238.0 / 237.0}, {293, 293.0 / 237.0}, {474, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_DOUBLE_EQ(guiScaleForTextWidth(c.width), c.scale);
    }
}

TEST(GuiScaleRule, APixelValueIsScaledTowardZeroWithinTheIntRange) {
    const double saved = guiScale;
    const struct {
        double scale;
        int32_t value;
        int32_t scaled;
    } cases[] = {
        {1.0, 37, 37},           {1.5, 11, 16},          {1.5, -3, -4},
        {1.5, 0, 0},             {2.0, INT32_MAX, INT32_MAX}, {2.0, INT32_MIN, INT32_MIN},
        {2.0, -1073741824, INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " x " + std::to_string(c.value));
        guiScale = c.scale;
        EXPECT_EQ(guiScaled(c.value), c.scaled);
    }
    // A place from the far edge of a page, kept within the range too.
    const struct {
        double scale;
        int32_t value;
        bool fromFarEdge;
        int32_t extent;
        int32_t position;
    } places[] = {
        {1.0, 30, false, 500, 30},  {1.0, 30, true, 500, 470},           {1.5, 11, true, 600, 584},
        {2.0, INT32_MIN, true, 1000, INT32_MAX}, {2.0, INT32_MAX, true, -10, INT32_MIN},
    };
    for (const auto& c : places) {
        SCOPED_TRACE(std::to_string(c.value) + " from " + std::to_string(c.extent));
        guiScale = c.scale;
        EXPECT_EQ(pagePosition(c.value, c.fromFarEdge, c.extent), c.position);
    }
    guiScale = saved;
}

// The measuring sentence's width as a person would take it on this display.
int sentenceWidth() {
    wxBitmap bitmap(512, 512, wxDisplayDepth());
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    return dc.GetTextExtent("The quick brown fox jumps over the lazy dog").GetWidth();
}

const std::string kErrorBox = "box Ostra Group Installer Error: ";

struct ProbeCase {
    const char* name;
    std::vector<std::string> lines;
};

std::vector<ProbeCase> probeCases() {
    return {
        // The procedure failed: the loop never runs, nothing is shown, the stored code is the end.
        {"stored code", {"exit -1"}},
        // The toolkit's one argument keeps 519 of the path's 600 characters.
        {"finished", {"argv[0] of 519 characters", "guiScale", "event loop", "exit 0"}},
        // The loop ended with nothing installed: the orderly stop, as a cancelled console run.
        {"not finished", {"event loop", "exit 1"}},
        {"no procedure", {"exit -1"}},
        // The wizard opens when the worker is done, in place of the splash screen; the engine
        // has finished at once, and the window's end is the run's.
        {"worker",
         {"initialisation on a worker", "startDialogs in the event loop on the GUI thread after the initialisation",
          "splash screen destroyed", "wizard shown as the top window, no splash screen", "startDialogs 0",
          "exit 0"}},
        // Nothing to show: the loop would wait for a window that never comes.
        {"worker without an installer",
         {"initialisation on a worker", "startDialogs in the event loop on the GUI thread after the initialisation",
          "startDialogs -1", "exit -1"}},
        // No wizard starts; the splash goes, the user is told, the log has the chain newest first.
        {"failing worker",
         {"splash screen destroyed",
          kErrorBox + "[fullInstallerInitialization] (-1): Installation UI run failed.\\n[loadPayload] (-5): The "
                      "payload is damaged.",
          "log Failed to initialize the installer: [fullInstallerInitialization] Installation UI run failed. | "
          "[loadPayload] The payload is damaged.",
          "exit -1"}},
        {"uninstallation",
         {"startDialogs in the start hook on the GUI thread, no thread manager",
          "wizard shown as the top window, no splash screen", "startDialogs 0", "exit 0"}},
        // The main window's idle work ends the run once the installer is done: its success.
        {"main window finished", {"main window destroyed", "exit 0"}},
        // A close that the user confirms ends it too, as a cancelled run.
        {"main window closed", {"confirmCancel", "main window destroyed", "exit 1"}},
    };
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(GuiStartUp, EachCaseOfTheToolkitsEntryInAProcessOfItsOwn) {
    ostra_test::PackerWorkspace workspace;
    const std::vector<ProbeCase> cases = probeCases();
    std::vector<host::Process> probes(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        host::ProcessOptions options;
        options.input = host::StandardStream::closed();
        const std::string base = workspace.path() + "/" + std::to_string(i);
        options.output = host::StandardStream::file(base + ".out", host::StreamOpen::CreateOrTruncate);
        options.error = host::StandardStream::file(base + ".err", host::StreamOpen::CreateOrTruncate);
        host::Result started = host::startProcess(ostra_test::hostProgram({OSTRA_GUI_PROBE, cases[i].name}), options, probes[i]);
        ASSERT_TRUE(started.ok()) << started.message;
    }
    const double scale = guiScaleForTextWidth(sentenceWidth());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(probes[i].wait(120000).ok());
        uint32_t code = 0;
        ASSERT_TRUE(probes[i].exitCode(code).ok());
        const std::string base = workspace.path() + "/" + std::to_string(i);
        const std::string err = ostra_test::readNativeFile(base + ".err").value_or("");
        EXPECT_EQ(code, 0u) << err;
        std::vector<std::string> lines = linesOf(ostra_test::readNativeFile(base + ".out").value_or(""));
        for (std::string& line : lines) {
            if (line.rfind("guiScale ", 0) != 0) continue;
            EXPECT_DOUBLE_EQ(std::strtod(line.c_str() + 9, nullptr), scale) << line;
            line = "guiScale";
        }
        EXPECT_EQ(lines, cases[i].lines) << err;
    }
}

}  // namespace
