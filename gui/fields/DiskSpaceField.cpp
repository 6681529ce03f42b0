/*
 * Shows one row per destination variable: a path beside its free and required space.
 * createControls makes the rows hidden, evaluates, then fills and places those that have a result.
 * Later, layout evaluates again and decides which rows are visible, while loadValue rewrites the
 * texts of visible rows from the results last evaluated. Row i stands for results[i], so the loops
 * stop at the shorter of the two lists. The field writes no variable and validates as true.
 */
#include "gui/fields/DiskSpaceField.h"

#include <cstdio>

#include <wx/dcclient.h>
#include <wx/stattext.h>

#include "gui/MainFrame.h"
#include "gui/fields/TextFit.h"
#include "model/Installer.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/TextSplitting.h"
#include "support/tutils/files/InstallerFileUtils.h"

DiskSpaceField::DiskSpaceField(int32_t spacing, int32_t index, const char* content) : DialogField(spacing, index) {
    splitString(content, ';', destinationVariables, 0);
}

// The label takes two fifths of the width less half the gap, and valueWidth takes what is left, so
// the two columns and the gap fill the width exactly. With a width of 400 and a spacing of 8: 160
// - 4 = 156 for the label, 400 - 8 - 156 = 236 for the value.
int32_t DiskSpaceField::labelWidth() const { return 2 * desc.style.w / 5 - spacing / 2; }

int32_t DiskSpaceField::valueWidth() const { return desc.style.w - spacing - labelWidth(); }

void DiskSpaceField::onControlEvent(int32_t) {}

void DiskSpaceField::evaluate() {
    // Cleared before the early returns, so a missing frame, installer or evaluator leaves no rows
    // to show instead of old figures.
    results.clear();
    if (frame == nullptr || frame->installer == nullptr) return;
    DiskSpaceEvaluator* evaluator = frame->installer->GetDiskSpaceEvaluator();
    if (evaluator == nullptr) return;
    // A failure leaves fewer results or none; the field shows what it got and says nothing.
    ErrorChain* error = nullptr;
    evaluator->evaluateDiskSpace(&error, destinationVariables, results);
    ErrorChain::release(&error);
}

void DiskSpaceField::createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) {
    if (frame == nullptr) return;
    labelX_ = x;
    const int32_t valueX = x + labelWidth() + spacing;
    int32_t labelHeight = 0;
    // Sized once, before any window is made: windows.own keeps the address of each row's pointers,
    // and a later resize could move the rows and leave those addresses dangling.
    rows.resize(static_cast<size_t>(destinationVariables.count()));
    // The columns keep their widths whatever text they show.
    for (DriveRow& row : rows) {
        row.labelText = new wxStaticText(frame->contentPanel, nextId++, wxString(), wxPoint(x, y),
                                         wxSize(labelWidth(), -1), wxST_NO_AUTORESIZE, "staticText");
        row.valueText = new wxStaticText(frame->contentPanel, nextId++, wxString(), wxPoint(valueX, y),
                                         wxSize(valueWidth(), -1), wxST_NO_AUTORESIZE, "staticText");
        row.labelText->Hide();
        row.valueText->Hide();
        labelHeight = row.labelText->GetSize().GetHeight();
        windows.own(row.labelText);
        windows.own(row.valueText);
    }
    // The pitch of the rows: a row that only a later layout shows needs it too, so it is known
    // even when no row is shown now.
    height = spacing + labelHeight;
    evaluate();
    setVisibleFlag(show);
    // Without results the rows stay hidden and y does not move.
    if (results.count() == 0) return;
    const bool colour = themed() && desc.style.colours[DialogFieldDesc::kLabelColour] != kUnsetColour;
    for (int32_t i = 0; i < results.count() && i < static_cast<int32_t>(rows.size()); ++i) {
        DriveRow& row = rows[static_cast<size_t>(i)];
        row.visible = show;
        updateDriveLabel(i);
        updateDriveText(i);
        showTexts(i);
        placeRow(i, y, show);
        if (colour) {
            applyColour(row.labelText, DialogFieldDesc::kLabelColour, true);
            applyColour(row.valueText, DialogFieldDesc::kLabelColour, true);
        }
        // height is one row's pitch, not the whole field's, so y grows once per shown row: two
        // rows at 28 move it by 56.
        if (show) y += height;
    }
}

void DiskSpaceField::showTexts(int32_t i) {
    DriveRow& row = rows[static_cast<size_t>(i)];
    row.labelText->SetLabel(row.displayLabel);
    // An empty tip replaces the one an earlier, longer path may have left.
    row.labelText->SetToolTip(row.shortened ? row.fullLabel : wxString());
    row.valueText->SetLabel(row.value);
}

void DiskSpaceField::placeRow(int32_t i, int32_t y, bool shown) {
    DriveRow& row = rows[static_cast<size_t>(i)];
    row.labelText->Move(labelX_, y);
    row.valueText->Move(labelX_ + labelWidth() + spacing, y);
    row.labelText->Show(shown);
    row.valueText->Show(shown);
}

void DiskSpaceField::loadValue() {
    if (frame == nullptr || frame->installer == nullptr) return;
    // Works on the results of the last evaluate and does not evaluate again.
    for (int32_t i = 0; i < results.count() && i < static_cast<int32_t>(rows.size()); ++i) {
        if (!rows[static_cast<size_t>(i)].visible || rows[static_cast<size_t>(i)].labelText == nullptr) continue;
        updateDriveLabel(i);
        updateDriveText(i);
        showTexts(i);
    }
}

void DiskSpaceField::storeValue() {}

void DiskSpaceField::layout(int32_t& y) {
    const bool shown =
        frame != nullptr && frame->installer != nullptr && frame->installer->EvaluateCondition(desc.condition) != 0;
    setVisibleFlag(shown);
    evaluate();
    // Rows that appear only now take the label colour only when the record sets the invalid
    // text colour too, as rows always have.
    const bool colour = themed() && desc.style.colours[DialogFieldDesc::kInvalidForegroundColour] != kUnsetColour;
    for (size_t i = 0; i < rows.size(); ++i) {
        DriveRow& row = rows[i];
        if (row.labelText == nullptr) continue;
        // A row needs both a result and a true condition. Three rows with two results move y by
        // two heights, and the third is hidden.
        if (static_cast<int32_t>(i) < results.count() && shown) {
            row.visible = true;
            placeRow(static_cast<int32_t>(i), y, true);
            if (colour) {
                applyColour(row.labelText, DialogFieldDesc::kLabelColour, true);
                applyColour(row.valueText, DialogFieldDesc::kLabelColour, true);
            }
            y += height;
        } else {
            row.visible = false;
            row.labelText->Hide();
            row.valueText->Hide();
        }
    }
}

bool DiskSpaceField::validate() { return true; }

void DiskSpaceField::show(bool shown) {
    for (DriveRow& row : rows) row.visible = shown;
    windows.showAll(shown);
}

void DiskSpaceField::updateDriveText(int32_t i) {
    if (i < 0 || i >= results.count()) return;
    const DiskSpaceResult& result = results[i];
    const String freeText = InstallerFileUtils::formatSize(static_cast<int64_t>(result.freeBytes));
    const String requiredText = InstallerFileUtils::formatSize(static_cast<int64_t>(result.requiredBytes));
    char value[kValueSize];
    // snprintf cuts the text at 127 bytes and still terminates it.
    std::snprintf(value, sizeof value, "Free space: %s, Required space: %s", freeText.text(), requiredText.text());
    rows[static_cast<size_t>(i)].value = wxString::FromUTF8(value);
}

void DiskSpaceField::updateDriveLabel(int32_t i) {
    if (i < 0 || i >= results.count()) return;
    DriveRow& row = rows[static_cast<size_t>(i)];
    row.fullLabel = wxString::FromUTF8(results[i].path.text());
    row.displayLabel = row.fullLabel;
    wxClientDC dc(frame->contentPanel);
    // The measure has to use the font of the panel the labels sit on, or the cut would not match
    // what is drawn.
    dc.SetFont(frame->contentPanel->GetFont());
    const TextMeasure measure = measureWith(dc);
    // A path exactly as wide as the column is shortened too: in a column of 156, a path of 155
    // stays whole and one of 156 does not.
    row.shortened = measure(row.displayLabel) >= labelWidth();
    if (row.shortened) row.displayLabel = shortenPath(row.fullLabel, labelWidth(), measure);
}
