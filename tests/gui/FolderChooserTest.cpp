// The wizard's folder chooser on the display, driven by real input: it opens inside the machine at
// the folder it is given, shows the machine's drives and their folders by the drives' paths, gives
// back the drive path of the folder chosen, and refuses a folder outside the machine with a box
// that names the drives, while it stays open.
#include "gui/FolderChooser.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "gui/GuiHarness.h"

// A namespace of its own: the test programs build their sources as one.
namespace folder_chooser_test {

using ostra_test::ScopedMachineRoot;

wxDialog* shownChooser() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog != nullptr && dialog->IsShown() && dialog->GetTitle() == "Choose a folder") return dialog;
    }
    return nullptr;
}

std::string textOf(const wxString& text) { return std::string(text.utf8_str()); }

// The labels of the tree's items at one level, first first.
std::vector<std::string> labelsBelow(wxTreeCtrl& tree, const wxTreeItemId& parent) {
    std::vector<std::string> labels;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk(); item = tree.GetNextChild(parent, cookie))
        labels.push_back(textOf(tree.GetItemText(item)));
    return labels;
}

wxTreeItemId itemBelow(wxTreeCtrl& tree, const wxTreeItemId& parent, const std::string& label) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk(); item = tree.GetNextChild(parent, cookie))
        if (textOf(tree.GetItemText(item)) == label) return item;
    return wxTreeItemId();
}

// The labels from the top of the tree down to the selected item.
std::vector<std::string> selectedChain(wxTreeCtrl& tree) {
    std::vector<std::string> chain;
    for (wxTreeItemId item = tree.GetSelection(); item.IsOk() && item != tree.GetRootItem(); item = tree.GetItemParent(item))
        chain.insert(chain.begin(), textOf(tree.GetItemText(item)));
    return chain;
}

// What the chooser showed and did while the test drove it.
struct Seen {
    bool shown = false;
    std::string startFolder;
    std::vector<std::string> startChain;
    std::vector<std::string> drives;
    std::vector<std::string> onD;
    std::string shot;
    bool stayedOpen = false;
    std::string afterSelection;
    std::string stuckAt;  // the step that waited in vain, when one did
};

// Drives a modal window from inside its own event loop, which goes on drawing and handling input
// between the steps: each step acts once what it waits for holds. A step that waits a minute in
// vain ends the window (through the given call) and is named.
class StepDriver : public wxTimer {
public:
    struct Step {
        const char* name;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    StepDriver(std::vector<Step> steps, std::function<void()> giveUp, std::string& stuckAt)
        : steps_(std::move(steps)), giveUp_(std::move(giveUp)), stuckAt_(stuckAt) {}

    void begin() {
        since_ = std::chrono::steady_clock::now();
        Start(20);
    }

    void Notify() override {
        if (next_ >= steps_.size()) return Stop();
        if (steps_[next_].ready()) {
            steps_[next_++].act();
            since_ = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since_ > std::chrono::minutes(1)) {
            stuckAt_ = steps_[next_].name;
            next_ = steps_.size();
            Stop();
            giveUp_();
        }
    }

private:
    std::vector<Step> steps_;
    std::function<void()> giveUp_;
    std::string& stuckAt_;
    size_t next_ = 0;
    std::chrono::steady_clock::time_point since_;
};

class FolderChooserTest : public ostra_test::GuiTest {};

TEST_F(FolderChooserTest, OpensAtItsFolderInsideTheMachineAndGivesBackADrivePathOrRefusesAFolderOutside) {
    ScopedMachineRoot root;
    ostra_test::writeNativeFile(root.path() + "/drive_c/Program Files/App/readme.txt", "x");
    ostra_test::writeNativeFile(root.path() + "/drive_d/Data/Deeper/notes.txt", "x");
    ostra_test::writeNativeFile(root.path() + "/drive_d/Archive/old.txt", "x");
    // A folder of the host's own, outside the machine's drives (in the host's temporary folder).
    const std::string outside = ostra_test::makeTemporaryDirectory("ostra-outside-");
    ASSERT_FALSE(outside.empty());
    ostra_test::RecordedDesktop desktop;
    ASSERT_TRUE(showFrame());

    Seen seen;
    wxDialog* chooser = nullptr;
    wxTreeCtrl* tree = nullptr;
    wxTextCtrl* box = nullptr;
    wxButton* ok = nullptr;
    bool clicked = false;
    wxTreeItemId data;
    wxRect place;
    auto shownOnScreen = [&] {
        chooser = shownChooser();
        if (chooser == nullptr || !chooser->IsShownOnScreen()) return false;
        tree = dynamic_cast<wxTreeCtrl*>(wxWindow::FindWindowByName("folders", chooser));
        box = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("folder", chooser));
        ok = dynamic_cast<wxButton*>(chooser->FindWindow(wxID_OK));
        return tree != nullptr && box != nullptr && ok != nullptr;
    };
    // Drawn once the tree's part of its picture is mostly the tree's ground and holds the names of
    // the folders on it. A picture is taken a while after the last one: taking one holds up the
    // window's loop, which must get to draw between them.
    std::chrono::steady_clock::time_point lastShot;
    auto drawn = [&] {
        if (std::chrono::steady_clock::now() - lastShot < std::chrono::milliseconds(250)) return false;
        seen.shot = ostra_test::saveScreenshot(*chooser, "folder-chooser-start");
        lastShot = std::chrono::steady_clock::now();
        wxImage shot;
        if (seen.shot.empty() || !shot.LoadFile(wxString::FromUTF8(seen.shot), wxBITMAP_TYPE_PNG)) return false;
        const wxRect folders = tree->GetRect();
        const wxColour ground = tree->GetBackgroundColour();
        return ostra_test::countPixels(shot, folders, ground) * 2 > folders.width * folders.height &&
               ostra_test::countReadablePixels(shot, folders, ground) > 300;
    };
    StepDriver driver(
        {
            {"shown", [&] { return shownOnScreen() && drawn(); },
             [&] {
                 seen.shown = true;
                 seen.startFolder = textOf(box->GetValue());
                 seen.startChain = selectedChain(*tree);
                 seen.drives = labelsBelow(*tree, tree->GetRootItem());
                 box->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) {
                     clicked = true;
                     event.Skip();
                 });
                 ostra_test::realClick(*box);
             }},
            // A folder outside the machine typed into the box, and Enter: refused, and still open.
            {"clicked", [&] { return clicked; },
             [&] {
                 box->ChangeValue("");
                 ostra_test::realType(outside.c_str());
             }},
            {"typed", [&] { return textOf(box->GetValue()) == outside; }, [&] { ostra_test::realKey(WXK_RETURN); }},
            {"refused", [&] { return !desktop.calls.of("messageBox").empty(); },
             [&] {
                 seen.stayedOpen = chooser->IsShown();
                 // D:'s folders opened, and one of them clicked: the box shows its drive path.
                 const wxTreeItemId d = itemBelow(*tree, tree->GetRootItem(), "D:\\");
                 if (!d.IsOk()) return;
                 tree->Expand(d);
                 seen.onD = labelsBelow(*tree, d);
                 data = itemBelow(*tree, d, "Data");
                 if (data.IsOk()) tree->EnsureVisible(data);
             }},
            {"placed", [&] { return data.IsOk() && tree->GetBoundingRect(data, place, true); },
             [&] {
                 wxUIActionSimulator input;
                 input.MouseMove(tree->ClientToScreen(wxPoint(place.x + place.width / 2, place.y + place.height / 2)));
                 input.MouseClick();
             }},
            {"selected", [&] { return textOf(box->GetValue()) == "D:\\Data"; },
             [&] {
                 seen.afterSelection = textOf(box->GetValue());
                 ostra_test::realClick(*ok);
             }},
        },
        [&] {
            if (chooser != nullptr && chooser->IsModal()) chooser->EndModal(wxID_CANCEL);
        },
        seen.stuckAt);
    driver.begin();
    const std::optional<std::string> chosen = chooseMachineFolder(frame, "Select a directory", "c:\\program files\\app");
    driver.Stop();

    ASSERT_TRUE(seen.shown) << "the chooser did not show";
    EXPECT_EQ(seen.stuckAt, "") << "waited in vain";
    EXPECT_EQ(seen.startFolder, "C:\\Program Files\\App");
    EXPECT_EQ(seen.startChain, (std::vector<std::string>{"C:\\", "Program Files", "App"}));
    EXPECT_EQ(seen.drives, (std::vector<std::string>{"C:\\", "D:\\"}));
    EXPECT_EQ(desktop.calls.of("messageBox"),
              (std::vector<std::string>{"messageBox(Not a folder of this machine, " + outside +
                                        " (not a path of this machine: a folder of the host's, outside the "
                                        "machine's drives).\nChoose a folder on one of the machine's drives: C:\\, "
                                        "D:\\., " +
                                        std::to_string(wxOK | wxICON_WARNING) + ")"}));
    EXPECT_TRUE(seen.stayedOpen);
    EXPECT_EQ(seen.onD, (std::vector<std::string>{"Archive", "Data"}));
    EXPECT_EQ(seen.afterSelection, "D:\\Data");
    EXPECT_EQ(chosen, std::optional<std::string>("D:\\Data"));
}

}  // namespace folder_chooser_test
