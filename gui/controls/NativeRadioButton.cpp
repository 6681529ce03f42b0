/*
 * Forwards the field interface to the radio button's own value.
 */
#include "gui/controls/NativeRadioButton.h"

void wxNativeRadioButton::setValue(bool value) { SetValue(value); }

bool wxNativeRadioButton::getValue() { return GetValue(); }

wxWindow* wxNativeRadioButton::getWindow() { return this; }
