/*
 * Builds a row of two static texts, a label and a value, and turns a variable's raw text into
 * wording that suits the sub type. createControls and loadValue both fetch the raw text and hand
 * it to readParameter, which fills value and then has fitValueText derive shownValue and the
 * shortened flag. value keeps the full wording for tooltips and validation, while shownValue is
 * what the control displays. readParameter works with or without existing controls, since
 * createControls calls it after making the label but before making the value text.
 */
#include "gui/fields/InstallParameterField.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <wx/dcclient.h>
#include <wx/stattext.h>

#include "gui/MainFrame.h"
#include "gui/fields/TextFit.h"
#include "model/Installer.h"
#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"
#include "support/strings/TextSplitting.h"
#include "support/tutils/files/Paths.h"

namespace {

constexpr const char* kErrorText = "Error reading parameter!";

// Longer text is cut to kValueSize - 1 bytes and still terminated, so out must have room for
// kValueSize bytes.
void copyValue(char* out, const char* text) { std::snprintf(out, InstallParameterField::kValueSize, "%s", text); }

// A decimal integer as the C library reads one: leading blanks and a sign, up to the first other
// character; no digits read as 0.
long readInteger(const char* text) { return std::strtol(text, nullptr, 10); }

}  // namespace

void InstallParameterField::onControlEvent(int32_t) {}

// The row only displays the variable, so there is nothing to write back.
void InstallParameterField::storeValue() {}

void InstallParameterField::createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) {
    if (frame == nullptr) return;
    setVisibleFlag(show);
    const int32_t width = desc.style.w;
    // The label gets about two fifths of the width and the value the rest, with spacing between
    // them: width 300 and spacing 10 give 115 and 175. fitValueText computes the value column's
    // width with its own formula, so a change to this split has to be made there too.
    const int32_t labelWidth = 2 * width / 5 - spacing / 2;
    const int32_t valueWidth = width - spacing - labelWidth;
    label = new wxStaticText(frame->contentPanel, nextId++, wxString::FromUTF8(desc.label), wxPoint(x, y),
                             wxSize(labelWidth, -1), 0);
    label->Show(show);
    char raw[kValueSize];
    // The label already exists here, so readParameter can give it its tooltip. The value text is
    // constructed from shownValue and so has to come later; its own tooltip is set after that.
    if (!readVariable(raw, kValueSize)) raw[0] = '\0';
    readParameter(raw);
    valueText = new wxStaticText(frame->contentPanel, nextId++, shownValue, wxPoint(x + labelWidth + spacing, y),
                                 wxSize(valueWidth, -1), wxST_NO_AUTORESIZE, "staticText");
    valueText->Show(show);
    windows.own(label);
    windows.own(valueText);
    // A tooltip that explains the chosen option takes precedence over one that repeats the uncut
    // value.
    if (!choiceTooltip.empty()) {
        setExpandedToolTip(choiceTooltip.ToUTF8().data(), valueText);
    } else if (shortened) {
        valueText->SetToolTip(wxString::FromUTF8(value));
    }
    if (themed() && desc.style.colours[DialogFieldDesc::kLabelColour] != kUnsetColour) {
        applyColour(label, DialogFieldDesc::kLabelColour, true);
        applyColour(valueText, DialogFieldDesc::kLabelColour, true);
        if (!validate()) {
            applyColour(label, DialogFieldDesc::kInvalidForegroundColour, true);
            applyColour(valueText, DialogFieldDesc::kInvalidForegroundColour, true);
        }
    }
    // The height is kept for a hidden row too, because layout adds it to y once the row gets a
    // place.
    height = spacing + label->GetSize().GetHeight();
    if (show) y += height;
}

void InstallParameterField::readParameter(const char* raw) {
    if (raw == nullptr) return;
    // Only the radio button case fills this again; clearing it keeps the text of an earlier choice
    // from surviving.
    choiceTooltip.clear();
    switch (subType) {
        case kFieldDirectory:
            copyValue(value, raw);
            normalizePathInPlace(value);
            break;
        case kFieldCheckBox:
            copyValue(value, readInteger(raw) != 0 ? "Yes" : "No");
            break;
        case kFieldRadioButtons: {
            const long choice = readInteger(raw);
            GrowableArray<String> choices;
            splitString(desc.description, ';', choices, 0);
            // An index outside the list, or one whose piece is empty, falls back to the raw text.
            // With the description "Small;Large", raw "1" shows Large and raw "5" shows 5.
            if (choice >= 0 && choice < choices.count() && choices[static_cast<int32_t>(choice)].text()[0] != '\0') {
                copyValue(value, choices[static_cast<int32_t>(choice)].text());
            } else {
                copyValue(value, raw);
            }
            if (desc.tooltip.text()[0] == '\0' || label == nullptr) break;
            GrowableArray<String> tips;
            splitString(desc.tooltip.text(), ';', tips, 0);
            long offset = 0;
            // A single tip, or more tips than choices, means that the first tip belongs to the
            // label and the choices' tips start one later. With two choices and the tips "Size;Few
            // files;All files", the label gets Size and choice 1 reads tips[2], All files.
            if (tips.count() == 1 || tips.count() > choices.count()) {
                setExpandedToolTip(tips[0].text(), label);
                offset = 1;
            }
            if (tips.count() >= choices.count() && choice >= 0 && choice + offset < tips.count()) {
                const char* tip = tips[static_cast<int32_t>(choice + offset)].text();
                choiceTooltip = wxString::FromUTF8(tip);
                if (valueText != nullptr) setExpandedToolTip(tip, valueText);
            }
            break;
        }
        case kFieldInfo:
            copyValue(value, desc.description);
            if (label != nullptr && desc.tooltip.text()[0] != '\0') setExpandedToolTip(desc.tooltip.text(), label);
            break;
        case kFieldEditBox:
            copyValue(value, raw);
            break;
        default:
            copyValue(value, kErrorText);
            break;
    }
    if ((subType == kFieldDirectory || subType == kFieldCheckBox || subType == kFieldEditBox) && label != nullptr) {
        // These kinds do not show the description as their value, so it can serve as the label's
        // tooltip when none is given.
        const char* tip = desc.tooltip.text()[0] != '\0' ? desc.tooltip.text() : desc.description;
        if (tip[0] != '\0') setExpandedToolTip(tip, label);
    }
    shortened = fitValueText();
    if (valueText != nullptr) {
        valueText->SetLabel(shownValue);
        if (shortened) valueText->SetToolTip(wxString::FromUTF8(value));
    }
}

void InstallParameterField::setExpandedToolTip(const char* text, wxWindow* control) {
    if (frame == nullptr || frame->installer == nullptr || control == nullptr) return;
    // The first call passes no buffer and only asks for the size; the second fills the buffer. The
    // extra zero byte keeps the text terminated even if the expansion uses the whole size.
    const int32_t size = frame->installer->ExpandString(text, nullptr, 0, 0);
    if (size <= 0) return;
    std::vector<char> expanded(static_cast<size_t>(size) + 1, '\0');
    frame->installer->ExpandString(text, expanded.data(), size, 0);
    setPathSeparators(expanded.data(), '\\');
    control->SetToolTip(wxString::FromUTF8(expanded.data()));
}

// Measures with the content panel's font; without a panel the text stays uncut. Paths lose middle
// components through shortenPath, radio button and edit box texts are cut at a blank.
bool InstallParameterField::fitValueText() {
    const wxString whole = wxString::FromUTF8(value);
    shownValue = whole;
    if (frame == nullptr || frame->contentPanel == nullptr) return false;
    wxClientDC dc(frame->contentPanel);
    dc.SetFont(frame->contentPanel->GetFont());
    const TextMeasure measure = measureWith(dc);
    const int32_t maxWidth = desc.style.w * 3 / 5 - spacing / 2;
    if (measure(whole) <= maxWidth) return false;
    if (subType == kFieldDirectory) {
        shownValue = shortenPath(whole, maxWidth, measure);
        return true;
    }
    if (subType != kFieldRadioButtons && subType != kFieldEditBox) {
        // Yes or no, the information and the error text stay whole.
        return false;
    }
    // Cut points: the start, every blank, the end.
    std::vector<size_t> points{0};
    // For "one two three four" the points are 0, 3, 7, 13 and 18, so k is 4 and cutAt(2) gives
    // "one two...".
    for (size_t i = 0; i < whole.length(); ++i) {
        if (whole[i] == ' ') points.push_back(i);
    }
    points.push_back(whole.length());
    const int32_t k = static_cast<int32_t>(points.size()) - 1;
    const auto cutAt = [&](int32_t point) { return whole.Left(points[static_cast<size_t>(point)]) + "..."; };
    const auto fits = [&](int32_t point) { return measure(cutAt(point)) <= maxWidth; };
    // Halve the number of kept points while the cut is too wide.
    int32_t c = k;
    // Each try is half the last one, rounded up: k = 4 tries 2, then 1. The loop ends at 1 even if
    // that cut is too wide, so point 1 is the shortest cut.
    bool tooWide = true;
    do {
        c = (c + 1) / 2;
        tooWide = !fits(c);
    } while (tooWide && c > 1);
    // Then the largest point between c and twice c that still fits.
    int32_t best = c;
    int32_t lo = c + 1;
    // Since c is the previous point halved and rounded up, 2c reaches at least back to that point;
    // k caps it at the end of the text.
    int32_t hi = std::min(2 * c, k);
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        if (fits(mid)) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    shownValue = cutAt(best);
    return true;
}

void InstallParameterField::loadValue() {
    // A hidden row is not refreshed. A variable that cannot be fetched counts as empty text, so
    // the old value does not stay on show.
    if (frame == nullptr || frame->installer == nullptr || !isVisible()) return;
    char raw[kValueSize];
    if (frame->installer->GetVariable(desc.variable, raw, kValueSize) == -1) raw[0] = '\0';
    readParameter(raw);
}

bool InstallParameterField::validate() {
    // Only an empty directory counts as invalid, and only while the row is visible and enabled.
    if (!isVisible() || !isEnabled() || subType != kFieldDirectory) return true;
    return value[0] != '\0';
}

void InstallParameterField::applyStateColours() {
    if (!themed() || desc.style.colours[DialogFieldDesc::kInvalidForegroundColour] == kUnsetColour) return;
    // Both outcomes apply a colour, so a row that has become valid again loses its invalid colour
    // at the next layout.
    const int32_t colour = validate() ? DialogFieldDesc::kLabelColour : DialogFieldDesc::kInvalidForegroundColour;
    applyColour(label, colour, true);
    applyColour(valueText, colour, true);
}

void InstallParameterField::layout(int32_t& y) {
    if (label == nullptr || valueText == nullptr) return;
    int32_t rowY = y;
    // A row that gets no place is hidden and its height is not added to y.
    if (!layoutRow(y, rowY)) {
        label->Hide();
        valueText->Hide();
        return;
    }
    label->Move(label->GetPosition().x, rowY);
    valueText->Move(valueText->GetPosition().x, rowY);
    label->Show();
    valueText->Show();
    applyStateColours();
    y += height;
}

void InstallParameterField::show(bool shown) { windows.showAll(shown); }
