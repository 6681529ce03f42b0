#include "gui/InstallerApp.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>
#include <wx/settings.h>

#include "gui/FullInstallerInitializationProcedure.h"
#include "gui/GuiScale.h"
#include "gui/WxGUI.h"

// WxGUI::run refers to this pointer, so a program that links the front end always links this
// file and with it the factory's registration below.
WxGUI* activeWxGUI = nullptr;

namespace {

constexpr const char* kScaleSentence = "The quick brown fox jumps over the lazy dog";
constexpr int kMeasuringBitmapSize = 512;

// Through the pointer rather than bound to the object: a notification still queued when the
// front end is gone finds none and does nothing.
void dispatchInitializationFinished(wxCommandEvent& event) {
    if (activeWxGUI != nullptr) activeWxGUI->onInitializationFinished(event);
}

// The width of the sentence in the default GUI font, on a memory drawing context of the
// screen's depth.
int measureScaleSentence() {
    wxBitmap bitmap(kMeasuringBitmapSize, kMeasuringBitmapSize, wxDisplayDepth());
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetTextExtent(kScaleSentence, &width, &height);
    return width;
}

wxAppInitializer installerAppInitializer(createInstallerApp);

}  // namespace

wxAppConsole* createInstallerApp() {
    wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "the installer");
    return new InstallerApp;
}

bool InstallerApp::OnInit() {
    Bind(wxEVT_TEXT, dispatchInitializationFinished, kInitializationDoneId);
    WxGUI* gui = activeWxGUI;
    if (gui == nullptr) return false;
    guiScale = guiScaleForTextWidth(measureScaleSentence());
    if (gui->runProcedure() == nullptr) return false;
    return gui->runProcedure()(gui->runContext()) == 0;
}
