// The toolkit's application object of the graphical front end. The toolkit makes it through
// createInstallerApp when WxGUI::run enters it; its start hook measures the GUI scale and then
// runs the launcher's run procedure, inside the hook and on the GUI thread, before the event
// loop starts.
#pragma once

#include <wx/app.h>

class WxGUI;

class InstallerApp : public wxApp {
public:
    // Binds the initialisation-done notification, measures guiScale, then calls the front end's
    // run procedure: true (run the event loop) exactly when it returned 0; false without a
    // front end or a procedure.
    bool OnInit() override;
};

// The application factory, registered with the toolkit when the program starts: the toolkit's
// build-options check, then a new InstallerApp, which the toolkit owns.
wxAppConsole* createInstallerApp();

// The one graphical front end of the process: set by WxGUI::run before the toolkit starts and
// cleared when it ends; the toolkit's handlers reach the front end through it. GUI thread only.
extern WxGUI* activeWxGUI;
