// The toolkit's own gauge as the page's progress bar, shown when the installer has no colour
// theme.
#pragma once

#include <wx/gauge.h>

#include "gui/controls/ProgressBarInterface.h"

class NativeWxProgressBar : public wxGauge, public ProgressBarInterface {
public:
    // Horizontal and smooth.
    static constexpr long kStyle = wxGA_HORIZONTAL | wxGA_SMOOTH;

    // A gauge named "gauge" of range 100 on the parent.
    NativeWxProgressBar(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);

    int getRange() override;
    void setRange(int range) override;
    int getValue() override;
    // The toolkit refuses a value outside its range with an assertion: the value is kept within
    // 0 and the range.
    void setValue(int value) override;
};
