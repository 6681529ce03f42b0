// Events queued from another thread, as a worker of the front end reports its end: the harness
// runs them on the GUI thread while a test settles.
#include <gtest/gtest.h>

#include <thread>

#include <wx/app.h>
#include <wx/event.h>
#include <wx/thread.h>

#include "gui/GuiHarness.h"

namespace {

TEST(GuiHarnessThreads, SettleRunsWhatAnotherThreadQueuedAtTheApplication) {
    int handled = 0;
    bool onGuiThread = false;
    auto handler = [&](wxCommandEvent& event) {
        if (event.GetId() != 4312) return event.Skip();
        ++handled;
        onGuiThread = wxThread::IsMain();
    };
    wxTheApp->Bind(wxEVT_TEXT, handler);
    std::thread worker([] { wxQueueEvent(wxTheApp, new wxCommandEvent(wxEVT_TEXT, 4312)); });
    worker.join();
    EXPECT_TRUE(ostra_test::settle(10000, [&] { return handled == 1; }));
    EXPECT_TRUE(onGuiThread);
    wxTheApp->Unbind(wxEVT_TEXT, handler);
}

}  // namespace
