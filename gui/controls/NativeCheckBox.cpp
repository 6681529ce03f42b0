/*
 * Forwards the field interface to the check box's own value.
 */
#include "gui/controls/NativeCheckBox.h"

void wxNativeCheckBox::setValue(bool value) { SetValue(value); }

bool wxNativeCheckBox::getValue() { return GetValue(); }

wxWindow* wxNativeCheckBox::getWindow() { return this; }
