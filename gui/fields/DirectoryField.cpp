#include "gui/fields/DirectoryField.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/DesktopCalls.h"
#include "gui/FolderChooser.h"
#include "gui/GuiScale.h"
#include "gui/MainFrame.h"
#include "gui/controls/ColourBlend.h"
#include "gui/controls/DialogButtons.h"
#include "gui/controls/ReadableColour.h"
#include "gui/controls/StaticText.h"
#include "gui/controls/TitleBarButtons.h"
#include "gui/fields/TextFit.h"
#include "gui/fields/ToggleFieldParts.h"
#include "host/PathMapping.h"
#include "model/Colour.h"
#include "model/Installer.h"
#include "model/theme/ColourTheme.h"
#include "support/strings/String.h"
#include "support/strings/Utf.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/Paths.h"

namespace {

constexpr const char* kChooserMessage = "Select a directory";
constexpr const char* kBrowseLabel = "...";
// The browse button's width before scaling: the plain and the skinned look.
constexpr double kButtonWidth = 30;
constexpr double kSkinnedButtonWidth = 38;
// The skinned look's fonts, in pixels before scaling.
constexpr int32_t kLabelFontSize = 15;
constexpr int32_t kInputFontSize = 13;

// The text cut to the bytes on a whole character, then normalised as a path.
void cutAndNormalise(std::string& path, size_t maxBytes) {
    if (path.size() > maxBytes) {
        path.resize(maxBytes);
        dropCutUtf8Character(&path[0]);
    }
    if (!path.empty()) static_cast<void>(normalizePathInPlace(&path[0]));
    path.resize(std::strlen(path.c_str()));
}

// A theme colour as the field paints with it: opaque, or invalid (the control's own) where the
// theme leaves it unset.
wxColour themeColour(Installer* installer, int32_t index) {
    const uint32_t word = installer != nullptr ? installer->GetThemeColour(index) : kUnsetColour;
    return word == kUnsetColour ? wxColour() : opaqueColour(word);
}

uint32_t themeWord(Installer* installer, int32_t index) {
    return installer != nullptr ? installer->GetThemeColour(index) : kUnsetColour;
}

// The folder the chooser opens at for an engine path, as the machine names it: the nearest of the
// path and its parents that is a folder, so that a destination still to be made opens where it
// will be made ("C:\Program Files\New Product" at "C:\Program Files"), and a file's path at the
// file's folder. Empty, the chooser's own default, where none is (a drive that is not there, a
// path that is no path of the machine).
std::string chooserStart(const std::string& path) {
    std::string start;
    if (!host::machinePathOf(path, start).ok()) return {};
    String folder;
    InstallerFileUtils::getExistingParent(folder, path.c_str());
    while (folder.length() > 0 && !isDirectory(folder.text())) {
        String parent;
        getDirectoryPart(parent, folder.text());
        if (parent.length() == 0 || parent.length() >= folder.length()) return {};
        InstallerFileUtils::getExistingParent(folder, parent.text());
    }
    if (folder.length() == 0 || !host::machinePathOf(folder.text(), start).ok()) return {};
    // As its folders are spelled on the disk, which the path may name in other case.
    const std::string spelled = host::enginePathOf(host::nativePath(start));
    return spelled.size() >= 3 && spelled[1] == ':' ? spelled : start;
}

}  // namespace

std::string DirectoryField::normalisedText(size_t maxBytes) const {
    std::string value(inputValue().ToUTF8().data());
    cutAndNormalise(value, maxBytes);
    return value;
}

wxString DirectoryField::inputValue() const { return shortened ? wholePath : text->GetValue(); }

// A change of the text without an event clears the modified flag: it is kept by hand.
void DirectoryField::fitText() {
    if (text == nullptr || focused) return;
    const wxString whole = inputValue();
    // The input's own margins around its text.
    constexpr int kProbe = 100;
    const int margins = std::max(text->GetSizeFromTextSize(kProbe).GetWidth() - kProbe, 0);
    const int room = text->GetSize().GetWidth() - margins;
    const wxString shown = shortenFolderPath(
        whole, room, [this](const wxString& part) { return static_cast<int32_t>(text->GetTextExtent(part).GetWidth()); });
    if (shown == whole && !shortened) return;
    const bool modified = text->IsModified();
    text->ChangeValue(shown);
    if (modified) text->MarkDirty();
    shortened = shown != whole;
    wholePath = shortened ? whole : wxString();
    if (shortened) {
        text->SetToolTip(whole);
    } else {
        text->UnsetToolTip();
    }
}

void DirectoryField::showWholeText() {
    if (text == nullptr || !shortened) return;
    const bool modified = text->IsModified();
    const wxString whole = wholePath;
    shortened = false;
    wholePath.clear();
    text->ChangeValue(whole);
    if (modified) text->MarkDirty();
    text->UnsetToolTip();
}

std::string DirectoryField::creationPath() const {
    char value[kCreationValueSize];
    if (!readVariable(value, kCreationValueSize)) value[0] = '\0';
    std::string path(value);
    cutAndNormalise(path, kTypedPathBytes);
    return path;
}

void DirectoryField::makeText(const wxString& value, wxPoint at, int32_t width, int32_t id, bool show) {
    text = new wxTextCtrl(frame->contentPanel, id, value, at, wxSize(width, -1), 0, wxDefaultValidator, "text");
    text->Bind(wxEVT_TEXT, &DirectoryField::onTextChanged, this, id);
    text->Show(show);
}

void DirectoryField::makeLabel(wxPoint at, int32_t width, int32_t id, bool show) {
    label = createStaticText(themed(), frame->contentPanel, id, wxString::FromUTF8(desc.label), at, wxSize(width, -1),
                             0, themeWord(frame->installer, ColourTheme::kInactiveText));
    const wxString tip = tooltipText();
    if (!tip.empty()) label->SetToolTip(tip);
    label->Show(show);
}

void DirectoryField::finishControls(int32_t& y, bool show, int32_t buttonId) {
    // The button goes once the event being handled (perhaps its own click) is done.
    windows.own(label);
    windows.own(text);
    windows.own(browseButton, FieldWindows::kRetire);
    height = rowHeight(text->GetSize().GetHeight(), label->GetSize().GetHeight());
    if (show) y += height;
    registerControl(wxEVT_BUTTON, buttonId);
}

void DirectoryField::applyRecordColours() {
    applyColour(browseButton, DialogFieldDesc::kButtonForegroundColour, true);
    applyColour(browseButton, DialogFieldDesc::kButtonBackgroundColour, false);
    applyColour(text, DialogFieldDesc::kInputForegroundColour, true);
    applyColour(text, DialogFieldDesc::kInputBackgroundColour, false);
    applyColour(label, DialogFieldDesc::kLabelColour, true);
    if (!validate()) applyInputColours(text, false);
}

void DirectoryField::createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) {
    if (frame == nullptr) return;
    Installer* installer = frame->installer;
    const std::string path = creationPath();
    setVisibleFlag(show);

    const int32_t width = desc.style.w;
    const int32_t alignX = desc.style.alignPositionX;
    const auto buttonWidth = static_cast<int32_t>(kButtonWidth * guiScale);
    const int32_t labelWidth = width / 3;
    int32_t textWidth = 2 * width / 3 - 2 * spacing - buttonWidth;
    int32_t textX = x + labelWidth + spacing;
    if (alignX != 0) {
        textX = alignX;
        textWidth = x + width - spacing - alignX - buttonWidth;
    }
    makeText(wxString::FromUTF8(path), wxPoint(textX, y), textWidth, nextId, show);
    text->Bind(wxEVT_SET_FOCUS, &DirectoryField::onSetFocus, this, nextId);
    text->Bind(wxEVT_KILL_FOCUS, &DirectoryField::onKillFocus, this, nextId);
    ++nextId;
    // Where the layout puts it, centred on the text's line, so that it does not move later.
    makeLabel(wxPoint(x, y + labelOffsetOn(text)), labelWidth, nextId, show);
    ++nextId;

    const bool withTheme = themed();
    const wxPoint buttonAt(x + width - buttonWidth, y);
    const wxSize buttonSize(buttonWidth, text->GetSize().GetHeight());
    if (withTheme) {
        const uint32_t normalPair[2] = {themeWord(installer, ColourTheme::kButtonsBackground),
                                        themeWord(installer, ColourTheme::kInactiveText)};
        const uint32_t hoverPair[2] = {themeWord(installer, ColourTheme::kActiveButtonsBackground),
                                       themeWord(installer, ColourTheme::kActiveButtonsText)};
        browseButton = new wxDialogButton(frame->contentPanel, nextId, kBrowseLabel, buttonAt, buttonSize, normalPair,
                                          hoverPair, wxTAB_TRAVERSAL, 0, nullptr);
    } else {
        browseButton =
            // Exactly fitted: the toolkit's own padding would leave no room for the dots.
            new wxButton(frame->contentPanel, nextId, kBrowseLabel, buttonAt, buttonSize, wxBU_EXACTFIT,
                         wxDefaultValidator, "button");
    }
    browseButton->Show(show);
    const int32_t buttonId = nextId++;

    if (withTheme) applyRecordColours();
    finishControls(y, show, buttonId);
    fitText();
}

void SpecialDirectoryField::createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) {
    if (frame == nullptr) return;
    Installer* installer = frame->installer;
    wxWindow* page = frame->contentPanel;
    const std::string path = creationPath();
    setVisibleFlag(show);

    const int32_t width = desc.style.w;
    const int32_t alignX = desc.style.alignPositionX;
    const auto buttonWidth = static_cast<int32_t>(kSkinnedButtonWidth * guiScale);
    const wxFont labelFont = makeFont(kLabelFontSize, kFontWeightLight, page);
    const wxFont inputFont = makeFont(kInputFontSize, kFontWeightNormal, page);
    const int32_t labelWidth = measureText(page, labelFont, wxString::FromUTF8(desc.label)).GetWidth();
    int32_t textWidth = width - 2 * spacing - buttonWidth - labelWidth;
    int32_t textX = x + labelWidth + spacing;
    if (alignX != 0) {
        textX = alignX;
        textWidth = x + width - buttonWidth - spacing - alignX;
    }
    // The input takes the page's font when it is made, and its height with it.
    const wxFont pageFont = page->GetFont();
    page->SetFont(inputFont);
    makeText(wxString::FromUTF8(path), wxPoint(textX, y), textWidth, nextId, show);
    page->SetFont(pageFont);
    text->Bind(wxEVT_ENTER_WINDOW, &SpecialDirectoryField::onMouseEnter, this);
    text->Bind(wxEVT_LEAVE_WINDOW, &SpecialDirectoryField::onMouseLeave, this);
    text->Bind(wxEVT_SET_FOCUS, &SpecialDirectoryField::onSetFocus, this, nextId);
    text->Bind(wxEVT_KILL_FOCUS, &SpecialDirectoryField::onKillFocus, this, nextId);
    ++nextId;
    makeLabel(wxPoint(x, y), labelWidth, nextId, show);
    label->SetFont(labelFont);
    ++nextId;

    hoverBackground = themeColour(installer, ColourTheme::kDefaultActiveButtonBackground);
    focusBackground = themeColour(installer, ColourTheme::kActiveButtonsText);
    normalBackground = themeColour(installer, ColourTheme::kActiveText);
    focusLabelColour = focusBackground;
    normalLabelColour = normalBackground;

    const int32_t textHeight = text->GetSize().GetHeight();
    const int32_t labelHeight = label->GetSize().GetHeight();
    const uint32_t normalPair[2] = {themeWord(installer, ColourTheme::kDefaultButtonBackground),
                                    themeWord(installer, ColourTheme::kDefaultButtonText)};
    const uint32_t hoverPair[2] = {themeWord(installer, ColourTheme::kDefaultActiveButtonBackground),
                                   themeWord(installer, ColourTheme::kDefaultActiveButtonText)};
    browseButton = new wxBrowseButton(page, nextId, kBrowseLabel, wxPoint(x + width - buttonWidth, y),
                                      wxSize(buttonWidth, textHeight), normalPair, hoverPair, 0, 0);
    browseButton->Show(show);
    const int32_t buttonId = nextId++;

    // The rows meet at their bottom edge.
    if (textHeight < labelHeight) {
        text->Move(text->GetPosition().x, y + labelHeight - textHeight);
        browseButton->Move(browseButton->GetPosition().x, y + labelHeight - textHeight);
    } else {
        label->Move(label->GetPosition().x, y + textHeight - labelHeight);
    }

    applyRecordColours();
    paint(normalBackground, normalLabelColour);
    finishControls(y, show, buttonId);
    fitText();
}

void DirectoryField::onControlEvent(int32_t) {
    if (frame == nullptr || text == nullptr) return;
    MainFrame* owner = frame;
    owner->rememberedFocus = browseButton;
    const std::string start = chooserStart(normalisedText(std::string::npos));
    // The chooser is modal: the page, and this field with it, may be gone when it returns.
    const wxWeakRef<wxWindow> input(text);
    const std::optional<std::string> chosen = desktopCalls().chooseDirectory(owner->contentPanel, kChooserMessage, start);
    if (!chosen || input.get() == nullptr || frame->installer == nullptr) return;
    // Only a folder of the machine is taken, as the machine names it; anything else is refused
    // with the drives to choose from, and the field keeps what it held.
    std::string path;
    if (const host::Result machine = host::machinePathOf(*chosen, path); !machine.ok()) {
        (void)desktopCalls().messageBox(kFolderRefusalCaption, folderRefusal(machine.detail), wxOK | wxICON_WARNING);
        return;
    }
    if (path.size() > kChosenPathBytes) {
        path.resize(kChosenPathBytes);
        dropCutUtf8Character(&path[0]);
        path.resize(std::strlen(path.c_str()));
    }
    frame->installer->SetVariable(desc.variable, path.c_str());
    // The change event normalises the text into the variable again and refreshes the page.
    text->SetValue(wxString::FromUTF8(path));
}

void DirectoryField::onTextChanged(wxCommandEvent&) {
    if (text == nullptr) return;
    // Only a change that the field did not make itself sends the event: the input holds the
    // path as it is now (the chooser's answer, a person's typing).
    if (shortened) {
        shortened = false;
        wholePath.clear();
        text->UnsetToolTip();
    }
    if (frame == nullptr || frame->installer == nullptr || !isVisible()) return;
    updatingVariable = true;
    writeTypedValue(normalisedText(kTypedPathBytes).c_str());
    updatingVariable = false;
    fitText();
}

void DirectoryField::onSetFocus(wxFocusEvent& event) {
    focused = true;
    showWholeText();
    event.Skip();
    if (frame != nullptr) frame->textInputFocused = 1;
}

void DirectoryField::onKillFocus(wxFocusEvent& event) {
    focused = false;
    fitText();
    event.Skip();
    if (frame != nullptr) frame->textInputFocused = 0;
}

void SpecialDirectoryField::paint(const wxColour& background, const wxColour& labelColour) {
    if (text == nullptr || label == nullptr) return;
    text->SetBackgroundColour(background);
    keepTextReadable();
    const wxColour wanted = labelColour.IsOk() ? labelColour : label->GetDefaultAttributes().colFg;
    label->SetForegroundColour(readableColour(wanted, label->GetParent()->GetBackgroundColour()));
    text->Refresh();
    text->Update();
    label->Refresh();
    label->Update();
}

void SpecialDirectoryField::keepTextReadable() {
    if (text == nullptr) return;
    const uint32_t input = desc.style.colours[DialogFieldDesc::kInputForegroundColour];
    const uint32_t invalid = desc.style.colours[DialogFieldDesc::kInvalidForegroundColour];
    // As the record's colours are laid on: the Invalid colour over the input's, each where set.
    uint32_t word = input;
    if (invalid != kUnsetColour && !validate()) word = invalid;
    const wxColour wanted = word != kUnsetColour ? opaqueColour(word) : text->GetDefaultAttributes().colFg;
    text->SetForegroundColour(readableColour(wanted, text->GetBackgroundColour()));
}

void SpecialDirectoryField::onMouseEnter(wxMouseEvent& event) {
    event.Skip();
    if (hovered) return;
    paint(focused ? focusBackground : hoverBackground, focused ? focusLabelColour : normalLabelColour);
    hovered = true;
}

void SpecialDirectoryField::onMouseLeave(wxMouseEvent& event) {
    event.Skip();
    if (!hovered) return;
    paint(focused ? focusBackground : normalBackground, focused ? focusLabelColour : normalLabelColour);
    hovered = false;
}

void SpecialDirectoryField::onSetFocus(wxFocusEvent& event) {
    if (!focused) {
        paint(focusBackground, focusLabelColour);
        focused = true;
    }
    showWholeText();
    event.Skip();
    if (frame != nullptr) frame->textInputFocused = 1;
}

void SpecialDirectoryField::onKillFocus(wxFocusEvent& event) {
    if (focused) {
        paint(hovered ? hoverBackground : normalBackground, normalLabelColour);
        focused = false;
    }
    fitText();
    event.Skip();
    if (frame != nullptr) frame->textInputFocused = 0;
}

void DirectoryField::loadValue() {
    if (frame == nullptr || frame->installer == nullptr || !isVisible() || updatingVariable || text == nullptr) return;
    char value[kValueSize];
    if (!readVariable(value, kValueSize)) return;
    std::string path(value);
    cutAndNormalise(path, std::string::npos);
    // ChangeValue sends no text event: the variable is not written back.
    showWholeText();
    text->ChangeValue(wxString::FromUTF8(path));
    fitText();
}

void DirectoryField::storeValue() {
    if (frame == nullptr || frame->installer == nullptr || !isVisible() || text == nullptr) return;
    if (!text->IsModified()) return;
    const std::string value = normalisedText(kTypedPathBytes);
    text->DiscardEdits();
    frame->installer->SetVariable(desc.variable, value.c_str());
}

bool DirectoryField::validate() {
    if (!isVisible() || !isEnabled() || text == nullptr) return true;
    return !normalisedText(std::string::npos).empty();
}

void DirectoryField::layout(int32_t& y) {
    if (text == nullptr || label == nullptr || browseButton == nullptr) return;
    int32_t rowY = y;
    if (!layoutRow(y, rowY)) {
        show(false);
        return;
    }
    text->Move(text->GetPosition().x, rowY);
    browseButton->Move(browseButton->GetPosition().x, rowY);
    label->Move(label->GetPosition().x, rowY + labelOffsetOn(text));
    show(true);
    if (themed()) applyInputColours(text, validate());
    y += height;
}

void SpecialDirectoryField::layout(int32_t& y) {
    if (text == nullptr || label == nullptr || browseButton == nullptr) return;
    int32_t rowY = y;
    if (!layoutRow(y, rowY)) {
        show(false);
        return;
    }
    const int32_t textHeight = text->GetSize().GetHeight();
    const int32_t labelHeight = label->GetSize().GetHeight();
    const int32_t inputRow = rowY + (textHeight < labelHeight ? labelHeight - textHeight : 0);
    label->Move(label->GetPosition().x, rowY + (labelHeight < textHeight ? textHeight - labelHeight : 0));
    text->Move(text->GetPosition().x, inputRow);
    browseButton->Move(browseButton->GetPosition().x, inputRow);
    show(true);
    applyInputColours(text, validate());
    keepTextReadable();
    y += height;
}

wxWindow* DirectoryField::focusWindow() { return text; }

void DirectoryField::show(bool shown) {
    setVisibleFlag(shown);
    windows.showAll(shown);
}


