/*
 * Builds the table of real desktop calls and keeps the one copy that callers share and may alter
 * in place.
 */
#include "gui/DesktopCalls.h"

#include <wx/msgdlg.h>

#include "gui/FolderChooser.h"
#include "gui/PageProbe.h"
#include "host/OpenDocument.h"
#include "host/Time.h"

DesktopCalls DesktopCalls::real() {
    DesktopCalls calls;
    calls.messageBox = [](const std::string& caption, const std::string& text, long style) {
        // The probe is told first, because wxMessageBox returns only once the user has answered
        // the box.
        pageProbe::messageShown(caption, text, style);
        return wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), style, nullptr);
    };
    calls.chooseDirectory = chooseMachineFolder;
    calls.openUrl = [](const std::string& url) { return host::openDocument(url).ok(); };
    calls.milliseconds = [] { return host::monotonicMilliseconds(); };
    return calls;
}

DesktopCalls& desktopCalls() {
    static DesktopCalls calls = DesktopCalls::real();
    return calls;
}
