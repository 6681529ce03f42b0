// The disk-space field: one row per destination variable of its Content (";"-separated), each
// row the volume's path and "Free space: ..., Required space: ..." for the installation's
// evaluator's results. Rows beyond the results stay hidden and take no room; the field never
// blocks the page.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "gui/fields/DialogField.h"
#include "model/DiskSpaceEvaluator.h"
#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"

class wxStaticText;

class DiskSpaceField : public DialogField {
public:
    static constexpr int32_t kValueSize = 128;

    // The texts of a row are the field's own windows (rows is not resized once they are made).
    struct DriveRow {
        wxStaticText* labelText = nullptr;
        wxStaticText* valueText = nullptr;
        wxString value;
        wxString fullLabel;
        wxString displayLabel;
        bool shortened = false;
        bool visible = false;
    };

    DiskSpaceField(int32_t spacing, int32_t index, const char* content);

    void onControlEvent(int32_t controlId) override;
    void createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) override;
    void loadValue() override;
    void storeValue() override;
    void layout(int32_t& y) override;
    bool validate() override;
    void show(bool shown) override;

    int32_t labelWidth() const;
    int32_t valueWidth() const;

    GrowableArray<DiskSpaceResult> results;
    GrowableArray<String> destinationVariables;
    std::vector<DriveRow> rows;

private:
    void evaluate();
    void updateDriveText(int32_t row);
    void updateDriveLabel(int32_t row);
    void showTexts(int32_t row);
    void placeRow(int32_t row, int32_t y, bool shown);

    int32_t labelX_ = 0;
};
