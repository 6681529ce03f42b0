/*
 * Lets the user browse the machine's folders in a tree and returns the path confirmed. Each folder
 * item carries its machine path, and its subfolders are listed only when it is expanded or when
 * the start folder is looked up. Selecting an item writes its path into the text box, and that
 * text, not the selection, is what OK or Enter checks. A path that maps to the machine ends the
 * dialog; any other brings up a message box and leaves it open.
 */
#include "gui/FolderChooser.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "gui/DesktopCalls.h"
#include "host/File.h"
#include "host/PathMapping.h"

namespace {

constexpr const char* kCaption = "Choose a folder";

// The machine's path of a tree item.
class FolderData : public wxTreeItemData {
public:
    explicit FolderData(std::string path) : path(std::move(path)) {}
    std::string path;
};

// A drive's path joined with a name below it ("C:\" and "a" give "C:\a").
std::string below(const std::string& folder, const std::string& name) {
    // The folder must not be empty, as back() is undefined then. A drive already ends in its
    // backslash, while "C:\a" and "b" need one put between them to give "C:\a\b".
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// The folders in a folder of the machine, in the order a person looks for them (without regard
// to case). A link to a folder is shown as the folder it stands for.
std::vector<std::string> subfolders(const std::string& folder) {
    std::vector<host::DirectoryEntry> entries;
    std::vector<std::string> names;
    // A folder that cannot be listed counts as one without subfolders, so the chooser carries on
    // without a message.
    if (!host::listDirectory(folder, "*", entries).ok()) return names;
    for (const host::DirectoryEntry& entry : entries) {
        if (entry.info.isDirectory() || host::isDirectory(below(folder, entry.name))) names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            const int x = std::tolower(static_cast<unsigned char>(a[i]));
            const int y = std::tolower(static_cast<unsigned char>(b[i]));
            if (x != y) return x < y;
        }
        // Where one name begins the other, the shorter comes first: "Data" stands before "data2".
        return a.size() < b.size();
    });
    return names;
}

class FolderChooserDialog : public wxDialog {
public:
    FolderChooserDialog(wxWindow* parent, const std::string& message, const std::string& start)
        : wxDialog(parent, wxID_ANY, wxString::FromUTF8(kCaption), wxDefaultPosition, wxSize(460, 440),
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(message)), 0, wxALL, 8);
        tree_ = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_SINGLE | wxTR_LINES_AT_ROOT);
        column->Add(tree_, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
        path_ = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
        column->Add(path_, 0, wxEXPAND | wxALL, 8);
        column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
        SetSizer(column);
        Layout();

        const wxTreeItemId root = tree_->AddRoot("machine");
        std::string drives = host::machineDrives();
        // The drives come as one text, parted by a comma and a space: in "C:\, D:\" the separator
        // is found at 3, so the first drive is the three characters before it and the next search
        // starts at 5.
        for (size_t at = 0; at < drives.size();) {
            const size_t end = drives.find(", ", at);
            const std::string drive = drives.substr(at, end == std::string::npos ? std::string::npos : end - at);
            addFolder(root, drive, drive);
            at = end == std::string::npos ? drives.size() : end + 2;
        }
        tree_->Bind(wxEVT_TREE_ITEM_EXPANDING, &FolderChooserDialog::onExpanding, this);
        tree_->Bind(wxEVT_TREE_SEL_CHANGED, &FolderChooserDialog::onSelected, this);
        path_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { accept(); });
        // The handler does not skip the event, so the dialog's own OK handling does not close it;
        // accept decides that.
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { accept(); }, wxID_OK);
        open(start);
        path_->SetName("folder");
        tree_->SetName("folders");
    }

    const std::string& chosen() const { return chosen_; }

private:
    wxTreeItemId addFolder(const wxTreeItemId& parent, const std::string& label, const std::string& path) {
        // The tree takes ownership of the FolderData and deletes it with the item.
        const wxTreeItemId item = tree_->AppendItem(parent, wxString::FromUTF8(label), -1, -1, new FolderData(path));
        // Its folders are read when it is opened; until then it shows that it may hold some.
        tree_->SetItemHasChildren(item, true);
        return item;
    }

    // An invalid item, or one without data such as the hidden root, gives an empty path, which
    // onSelected ignores.
    static std::string pathOf(wxTreeCtrl* tree, const wxTreeItemId& item) {
        auto* data = item.IsOk() ? static_cast<FolderData*>(tree->GetItemData(item)) : nullptr;
        return data != nullptr ? data->path : std::string();
    }

    void fill(const wxTreeItemId& item) {
        // Children already there mean the folder has been read; without this test, opening it
        // again would add them twice.
        if (tree_->GetChildrenCount(item, false) > 0) return;
        const std::string folder = pathOf(tree_, item);
        const std::vector<std::string> names = subfolders(folder);
        for (const std::string& name : names) addFolder(item, name, below(folder, name));
        if (names.empty()) tree_->SetItemHasChildren(item, false);
    }

    void onExpanding(wxTreeEvent& event) { fill(event.GetItem()); }

    void onSelected(wxTreeEvent& event) {
        const std::string path = pathOf(tree_, event.GetItem());
        if (!path.empty()) path_->ChangeValue(wxString::FromUTF8(path));
    }

    // Opens the tree down to the folder, as far as its folders are there, and selects the deepest.
    void open(const std::string& start) {
        std::string folder;
        if (start.empty() || !host::machinePathOf(start, folder).ok()) folder = "C:\\";
        wxTreeItemIdValue cookie;
        wxTreeItemId item = tree_->GetFirstChild(tree_->GetRootItem(), cookie);
        while (item.IsOk() && pathOf(tree_, item) != folder.substr(0, 3)) item = tree_->GetNextChild(tree_->GetRootItem(), cookie);
        if (!item.IsOk()) item = tree_->GetFirstChild(tree_->GetRootItem(), cookie);
        if (!item.IsOk()) return;
        // The first three characters are the drive. For "C:\Data\Logs" the first round finds the
        // backslash at 7, takes "Data" and moves to 8; the second finds none, takes "Logs" and
        // moves to 12, the length, which ends the loop.
        size_t at = 3;
        while (at < folder.size()) {
            const size_t end = folder.find('\\', at);
            const std::string name = folder.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? folder.size() : end + 1;
            fill(item);
            wxTreeItemId child = tree_->GetFirstChild(item, cookie);
            while (child.IsOk() && !host::equalsNoCase(std::string(tree_->GetItemText(child).ToUTF8().data()), name))
                child = tree_->GetNextChild(item, cookie);
            if (!child.IsOk()) break;
            // Expanding raises the expanding event, whose call of fill returns at once since the
            // children are there. The last item reached stays closed.
            tree_->Expand(item);
            item = child;
        }
        tree_->SelectItem(item);
        tree_->EnsureVisible(item);
        path_->ChangeValue(wxString::FromUTF8(pathOf(tree_, item)));
    }

    // The folder in the box, when it is one of the machine's; else the chooser says why and stays.
    void accept() {
        const std::string typed(path_->GetValue().ToUTF8().data());
        std::string folder;
        const host::Result machine = host::machinePathOf(typed, folder);
        if (!machine.ok()) {
            (void)desktopCalls().messageBox(kFolderRefusalCaption, folderRefusal(machine.detail), wxOK | wxICON_WARNING);
            return;
        }
        // Stored before the modal loop ends, since chooseMachineFolder reads it once ShowModal has
        // returned wxID_OK. It is the mapped path, not the typed text.
        chosen_ = folder;
        EndModal(wxID_OK);
    }

    wxTreeCtrl* tree_ = nullptr;
    wxTextCtrl* path_ = nullptr;
    std::string chosen_;
};

}  // namespace

std::string folderRefusal(const std::string& reason) {
    // The reason should come without a closing full stop, as one is added here.
    return reason + ".\nChoose a folder on one of the machine's drives: " + host::machineDrives() + ".";
}

std::optional<std::string> chooseMachineFolder(wxWindow* parent, const std::string& message, const std::string& start) {
    FolderChooserDialog chooser(parent, message, start);
    if (chooser.ShowModal() != wxID_OK) return std::nullopt;
    return chooser.chosen();
}
