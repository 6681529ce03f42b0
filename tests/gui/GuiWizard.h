// The wizard of the graphical tests: an engine over a description given as XML text, the front
// end on it and, once opened, the main window with the engine's first page in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
// The toolkit's weak reference uses the standard traits without including them.
#include <type_traits>

#include <wx/app.h>
#include <wx/weakref.h>

#include "gui/GuiHarness.h"
#include "gui/MainFrame.h"
#include "gui/WxGUI.h"
#include "model/dialogs/DialogDesc.h"

namespace ostra_test {

// A description whose dialogs are these, after the elements of head.
inline std::string describedPages(const std::string& dialogs, const std::string& head = "") {
    return "<OstraGroupInstallation>" + head + "<Dialogs>" + dialogs + "</Dialogs></OstraGroupInstallation>";
}

// BackEnd is a GuiBackEnd (or one made from it). The window goes before the engine and the front
// end.
template <class BackEnd>
struct DescribedWizard {
    BackEnd engine;
    WxGUI ui{0};

    explicit DescribedWizard(const std::string& description) {
        EXPECT_TRUE(engine.describe(description));
        engine.readUIConfiguration();
        engine.readColourTheme();
        EXPECT_EQ(engine.readDialogs(false), 0);
        engine.answerConditions();
        ui.setInstaller(&engine);
    }
    ~DescribedWizard() {
        wxWeakRef<wxWindow> alive = ui.mainFrame();
        if (alive.get() == nullptr) return;
        alive->Destroy();
        wxTheApp->ProcessIdle();
        EXPECT_EQ(alive.get(), nullptr);
    }
    DescribedWizard(const DescribedWizard&) = delete;
    DescribedWizard& operator=(const DescribedWizard&) = delete;

    // The colour theme laid on every dialog's elements, as the start-up lays it before the
    // dialogs open: a test that wants the elements in the theme's colours calls it before open.
    void applyColourTheme() {
        for (DialogDesc& dialog : engine.dialogs_) engine.applyColourTheme(dialog);
    }
    MainFrame* open() {
        ui.createMainFrame();
        return ui.mainFrame();
    }
    MainFrame& frame() { return *ui.mainFrame(); }
    void shift(int32_t steps) { engine.ShiftDialog(&ui, steps); }
};

// A test of the main window and its pages: the remembered page size is forgotten, and the idle
// work's refresh is due 1000 ms after the set-up, on the recorded clock, which only the test moves.
class WizardTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        MainFrame::rememberedPageSize = wxSize(0, 0);
        desktop.now = 10000;
        MainFrame::refreshStopwatch().start();
    }

    RecordedDesktop desktop;
};

}  // namespace ostra_test
