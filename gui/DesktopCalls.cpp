#include "gui/DesktopCalls.h"

#include <wx/dirdlg.h>
#include <wx/msgdlg.h>

#include "gui/PageProbe.h"
#include "host/OpenDocument.h"
#include "host/Time.h"

DesktopCalls DesktopCalls::real() {
    DesktopCalls calls;
    calls.messageBox = [](const std::string& caption, const std::string& text, long style) {
        pageProbe::messageShown(caption, text, style);
        return wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), style, nullptr);
    };
    calls.chooseDirectory = [](wxWindow* parent, const std::string& message,
                               const std::string& start) -> std::optional<std::string> {
        wxDirDialog chooser(parent, wxString::FromUTF8(message), wxString::FromUTF8(start));
        if (chooser.ShowModal() != wxID_OK) return std::nullopt;
        return std::string(chooser.GetPath().utf8_str());
    };
    calls.openUrl = [](const std::string& url) { return host::openDocument(url).ok(); };
    calls.milliseconds = [] { return host::monotonicMilliseconds(); };
    return calls;
}

DesktopCalls& desktopCalls() {
    static DesktopCalls calls = DesktopCalls::real();
    return calls;
}
