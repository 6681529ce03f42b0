// The main of the graphical front end's test programs: the toolkit started without its event
// loop, the tests, the toolkit cleaned up. See GuiHarness.h.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

#include "gui/DesktopCalls.h"

namespace {

// Debian's toolkit is built with its assertions on, and a failed one opens a modal box that
// nobody closes under Xvfb: the run would hang until its time-out. It ends at once instead.
void abortOnAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                      const wxString& message) {
    std::fprintf(stderr, "toolkit assertion failed: %s:%d: %s: %s: %s\n", static_cast<const char*>(file.utf8_str()),
                 line, static_cast<const char*>(function.utf8_str()), static_cast<const char*>(condition.utf8_str()),
                 static_cast<const char*>(message.utf8_str()));
    std::fflush(stderr);
    std::abort();
}

// wxApp's own OnInit would parse the command line and refuse the test options.
class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// A test that reaches a modal window of the desktop would wait for a person; the calls fail the
// test instead, unless the test put its own in (RecordedDesktop).
void refuseModalCalls() {
    DesktopCalls& calls = desktopCalls();
    calls.messageBox = [](const std::string& caption, const std::string& text, long) {
        ADD_FAILURE() << "a message box reached the desktop: " << caption << ": " << text;
        return static_cast<int>(wxCANCEL);
    };
    calls.chooseDirectory = [](wxWindow*, const std::string&, const std::string& start) -> std::optional<std::string> {
        ADD_FAILURE() << "the directory chooser reached the desktop, at " << start;
        return std::nullopt;
    };
    calls.openUrl = [](const std::string& url) {
        ADD_FAILURE() << "an address reached the desktop: " << url;
        return false;
    };
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(abortOnAssertion);
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "The toolkit did not start (no display?): run this program under xvfb-run, "
                             "as its CTest entry does.\n");
        return 1;
    }
    int result = 1;
    if (wxTheApp->CallOnInit()) {
        refuseModalCalls();
        result = RUN_ALL_TESTS();
    }
    wxEntryCleanup();
    return result;
}
