/*
 * Pairs a native radio button that has no text with a sibling static text that acts as its label.
 * The constructor settles the button's size first and stores the label last, so companionLabel is
 * null until then and code that runs earlier must test it. Enabling, showing, raising and moving
 * the button are each passed on to the label. In the other direction, a release on the label
 * selects the button and queues a radio event for eventTarget.
 */
#include "gui/controls/CustomRadioButton.h"

#include "gui/GuiScale.h"
#include "gui/controls/StaticText.h"

namespace {

// The gap between the native button and its label, in pixels before the GUI scale.
constexpr int32_t kLabelGap = 3;

}  // namespace

wxCustomRadioButton::wxCustomRadioButton(wxWindow* eventTarget, wxWindow* parent, int id, const wxString& label,
                                         const wxPoint& pos, const wxSize& size, long style,
                                         const wxColour& textColour, uint32_t disabledWord)
    : wxRadioButton(parent, id, wxString(), pos, wxDefaultSize, style, wxDefaultValidator, "radioButton"),
      eventTarget(eventTarget) {
    const wxSize labelExtent = parent->GetTextExtent(label);
    const wxSize native = GetSize();
    // The gap counts twice, before and after the label: a native width of 20, a label of 80 and a
    // scaled gap of 3 give 20 + 80 + 6 = 106.
    const int width = size.GetWidth() >= 0 ? size.GetWidth()
                                           : native.GetWidth() + labelExtent.GetWidth() + 2 * guiScaled(kLabelGap);
    const int height = size.GetHeight() >= 0 ? size.GetHeight() : native.GetHeight();
    labelOffset = wxPoint(native.GetWidth() + guiScaled(kLabelGap), 0);
    // Runs this class's DoSetSize while companionLabel is still null, so placeLabel does nothing
    // yet; the label is then created from the final position.
    SetSize(wxRect(pos == wxDefaultPosition ? GetPosition() : pos, wxSize(width, height)));

    wxStaticText* text = createStaticText(true, parent, wxID_ANY, label, GetPosition() + labelOffset,
                                          wxDefaultSize, 0, disabledWord);
    if (textColour.IsOk()) text->SetForegroundColour(textColour);
    text->Bind(wxEVT_LEFT_UP, &wxCustomRadioButton::onLabelReleased, this);
    companionLabel = text;
}

wxCustomRadioButton::~wxCustomRadioButton() {
    // The parent may have destroyed the label first; the weak reference is then null and nothing
    // is destroyed twice.
    if (companionLabel) companionLabel->Destroy();
}

void wxCustomRadioButton::setValue(bool value) { SetValue(value); }

bool wxCustomRadioButton::getValue() { return GetValue(); }

wxWindow* wxCustomRadioButton::getWindow() { return this; }

bool wxCustomRadioButton::Enable(bool enable) {
    // The result speaks for the native button alone; the label's own answer is dropped.
    const bool changed = wxRadioButton::Enable(enable);
    if (companionLabel) companionLabel->Enable(enable);
    return changed;
}

bool wxCustomRadioButton::Show(bool show) {
    const bool changed = wxRadioButton::Show(show);
    if (companionLabel) companionLabel->Show(show);
    return changed;
}

void wxCustomRadioButton::Raise() {
    wxRadioButton::Raise();
    if (companionLabel) companionLabel->Raise();
}

void wxCustomRadioButton::setToolTip(const wxString& text) {
    if (companionLabel) companionLabel->SetToolTip(text);
    SetToolTip(text);
}

void wxCustomRadioButton::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
    // Must come first, since placeLabel reads the button's new position.
    wxRadioButton::DoSetSize(x, y, width, height, sizeFlags);
    placeLabel();
}

void wxCustomRadioButton::placeLabel() {
    if (!companionLabel) return;
    companionLabel->SetSize(wxRect(GetPosition() + labelOffset, companionLabel->GetSize()));
}

// The label is never disabled natively, so it hears the release also while the button is
// disabled. As with the owner-drawn controls, a release outside the label (a press taken away)
// is no click.
void wxCustomRadioButton::onLabelReleased(wxMouseEvent& event) {
    // Lets the static text's default handling see the release as well.
    event.Skip();
    if (!IsEnabled()) return;
    // Positions count from the label's corner: in a label 80 wide, x = 79 is inside and x = 80 is
    // not.
    if (!wxRect(companionLabel->GetClientSize()).Contains(event.GetPosition())) return;
    // SetValue sends no event, so the click is built by hand below. It is queued, so the handler
    // runs later and finds the button already selected.
    SetValue(true);
    if (eventTarget == nullptr) return;
    wxCommandEvent click(wxEVT_RADIOBUTTON, GetId());
    eventTarget->GetEventHandler()->AddPendingEvent(click);
}
