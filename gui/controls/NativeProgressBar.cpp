/*
 * Forwards the progress interface to the native gauge, adjusting numbers on the way in.
 */
#include "gui/controls/NativeProgressBar.h"

#include <algorithm>

NativeWxProgressBar::NativeWxProgressBar(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxGauge(parent, id, kDefaultRange, pos, size, kStyle, wxDefaultValidator, "gauge") {}

int NativeWxProgressBar::getRange() { return GetRange(); }

void NativeWxProgressBar::setRange(int range) { SetRange(range != 0 ? range : kDefaultRange); }

int NativeWxProgressBar::getValue() { return GetValue(); }

// In a range of 100, 130 becomes 100; the inner max keeps clamp's upper bound from falling below
// 0.
void NativeWxProgressBar::setValue(int value) { SetValue(std::clamp(value, 0, std::max(GetRange(), 0))); }
