// A program that enters the graphical front end's toolkit once, as the installer does, and plays
// one case of the start-up (named by its only argument): the toolkit's entry runs only once per
// process, so each case is a process of its own. What happens is written to standard output as
// it happens, one line per event, ending with "exit <run's result>"; the test compares the lines.
// Started by the graphical tests on their display (tests/gui/StartUpTest.cpp).
#include <wx/app.h>
#include <wx/defs.h>
#include <wx/frame.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "gui/DesktopCalls.h"
#include "gui/FullInstallerInitializationProcedure.h"
#include "gui/GuiScale.h"
#include "gui/MainFrame.h"
#include "gui/WxGUI.h"
#include "host/MessageBox.h"
#include "launcher/CommandLineArguments.h"
#include "launcher/InstallerRunContext.h"
#include "model_common/CapturedLog.h"
#include "model_common/RecordingBackEnd.h"
#include "support/errors/ErrorChain.h"
#include "support/tutils/files/InstallerFileUtils.h"

namespace {

const std::thread::id mainThread = std::this_thread::get_id();
std::atomic<bool> initializationReturned{false};

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Line ends shown as "\n", so that a message stays one line of the report.
std::string oneLine(std::string_view text) {
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            line += "\\n";
        } else {
            line += c;
        }
    }
    return line;
}

class ProbeBackEnd : public ostra_test::RecordingBackEnd {
public:
    void setFinished() { finished_ = 1; }
};

// The front end with its wizard's start reported: where it ran and what was there.
class ProbeGUI : public WxGUI {
public:
    using WxGUI::WxGUI;
    int32_t startDialogs() override {
        std::string line = "startDialogs";
        line += wxApp::IsMainLoopRunning() ? " in the event loop" : " in the start hook";
        line += std::this_thread::get_id() == mainThread ? " on the GUI thread" : " on another thread";
        if (initializationProcedure() != nullptr)
            line += initializationReturned ? " after the initialisation" : " before the initialisation returned";
        if (threadManager() == nullptr) line += ", no thread manager";
        say(line);
        const int32_t result = WxGUI::startDialogs();
        if (MainFrame* frame = mainFrame()) {
            line = frame->IsShown() ? "wizard shown" : "wizard hidden";
            if (wxTheApp->GetTopWindow() == frame) line += " as the top window";
            line += splashScreen() == nullptr ? ", no splash screen" : ", a splash screen";
            say(line);
            // The engine is done at once: the window's idle work ends the run.
            static_cast<ProbeBackEnd*>(getInstaller())->setFinished();
        }
        say("startDialogs " + std::to_string(result));
        return result;
    }
    bool confirmCancel() override {
        say("confirmCancel");
        return true;
    }
};

ProbeGUI* gui = nullptr;
ProbeBackEnd* installer = nullptr;

void succeedingInitialization(ErrorChain**, InstallerRunContext&) {
    say(std::this_thread::get_id() == mainThread ? "initialisation on the GUI thread" : "initialisation on a worker");
    initializationReturned = true;
}

void failingInitialization(ErrorChain** error, InstallerRunContext&) {
    makeError(error, "loadPayload", -5, "The payload is damaged.");
    pushError(error, "fullInstallerInitialization", -1, "Installation UI run failed.");
}

void endTheLoopSoon() {
    wxTheApp->CallAfter([] {
        say("event loop");
        wxTheApp->ExitMainLoop();
    });
}

int32_t storeAndFail(InstallerRunContext*) {
    endTheLoopSoon();
    gui->setExitCode(-1);
    return -1;
}

int32_t reportAndFinish(InstallerRunContext*) {
    say("argv[0] of " + std::to_string(wxTheApp->argv[0].length()) + " characters");
    char scale[64];
    std::snprintf(scale, sizeof scale, "guiScale %.17g", guiScale);
    say(scale);
    installer->setFinished();
    endTheLoopSoon();
    return 0;
}

int32_t endTheLoop(InstallerRunContext*) {
    endTheLoopSoon();
    return 0;
}

int32_t initializeOnTheWorker(InstallerRunContext* context) {
    context->frontEnd->startInitialization(context, context->console);
    return 0;
}

int32_t initializeOnTheWorkerBehindASplash(InstallerRunContext* context) {
    wxFrame* splash = new wxFrame(nullptr, wxID_ANY, "", wxDefaultPosition, wxSize(200, 100), 0x400800);
    splash->Bind(wxEVT_DESTROY, [](wxWindowDestroyEvent&) { say("splash screen destroyed"); });
    splash->Show();
    gui->setSplashScreen(splash);
    return initializeOnTheWorker(context);
}

// The uninstallation's road: the engine starts the wizard inside the run procedure.
int32_t startTheWizard(InstallerRunContext* context) {
    return context->frontEnd->startDialogs() == 0 ? 0 : -1;
}

// The wizard's window shown with nothing else on the screen: the event loop ends with it.
MainFrame* showTheMainWindow() {
    auto* frame = new MainFrame(gui, "Setup", wxSize(400, 300), 0x20401c00);
    frame->Bind(wxEVT_DESTROY, [frame](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == frame) say("main window destroyed");
        event.Skip();
    });
    frame->Show();
    return frame;
}

int32_t finishBehindTheMainWindow(InstallerRunContext*) {
    showTheMainWindow();
    installer->setFinished();
    return 0;
}

int32_t closeTheMainWindow(InstallerRunContext*) {
    MainFrame* frame = showTheMainWindow();
    wxTheApp->CallAfter([frame] { frame->Close(); });
    return 0;
}

struct Case {
    const char* name;
    int32_t (*procedure)(InstallerRunContext*);
    FullInstallerInitializationProcedure::Initialization initialization;
    int32_t uninstallMode;
    bool withInstaller = true;
};

const Case kCases[] = {
    {"stored code", storeAndFail, nullptr, 0},
    {"finished", reportAndFinish, nullptr, 0},
    {"not finished", endTheLoop, nullptr, 0},
    {"no procedure", nullptr, nullptr, 0},
    {"worker", initializeOnTheWorkerBehindASplash, succeedingInitialization, 0},
    {"worker without an installer", initializeOnTheWorker, succeedingInitialization, 0, false},
    {"failing worker", initializeOnTheWorkerBehindASplash, failingInitialization, 0},
    {"uninstallation", startTheWizard, nullptr, 1},
    {"main window finished", finishBehindTheMainWindow, nullptr, 0},
    {"main window closed", closeTheMainWindow, nullptr, 0},
};

}  // namespace

int main(int argc, char** argv) {
    const Case* chosen = nullptr;
    for (const Case& c : kCases) {
        if (argc == 2 && std::strcmp(argv[1], c.name) == 0) chosen = &c;
    }
    if (chosen == nullptr) {
        std::fprintf(stderr, "usage: %s <case>, the case one of the names in tests/gui/probe/GuiProbe.cpp\n", argv[0]);
        return 2;
    }
    // A program path longer than the toolkit's argument takes.
    InstallerFileUtils::setProgramPath(("/" + std::string(599, 'p')).c_str());
    // A box before the toolkit runs goes to the host's, after it to the desktop's: both are reported.
    host::setMessageBoxCapture([](std::string_view caption, std::string_view text) {
        say("box " + std::string(caption) + ": " + oneLine(text));
    });
    desktopCalls().messageBox = [](const std::string& caption, const std::string& text, long) {
        say("box " + caption + ": " + oneLine(text));
        return static_cast<int>(wxOK);
    };
    if (chosen->initialization != nullptr) FullInstallerInitializationProcedure::replaceInitialization(chosen->initialization);

    ProbeBackEnd backEnd;
    ProbeGUI frontEnd(chosen->uninstallMode);
    if (chosen->withInstaller) frontEnd.setInstaller(&backEnd);
    installer = &backEnd;
    gui = &frontEnd;
    ostra_test::CapturedLog log;
    CommandLineArguments options;
    options.debug = 2;
    InstallerRunContext context;
    context.options = &options;
    context.console = &log;
    context.installer = &backEnd;
    context.frontEnd = &frontEnd;

    const int32_t result = frontEnd.run(chosen->procedure, &context);
    for (const std::string& line : log.lines()) say("log " + line);
    say("exit " + std::to_string(result));
    return 0;
}
