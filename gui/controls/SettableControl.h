// What a page's check box and radio-button fields need of their controls, whichever kind stands
// behind them (owner-drawn, native with a coloured label, or plain native): a value to set and
// read, and the window itself. Every kind is a window first and carries this as a second base.
#pragma once

class wxWindow;

class wxSettableControl {
public:
    virtual ~wxSettableControl() = default;
    virtual void setValue(bool value) = 0;
    virtual bool getValue() = 0;
    // The window that implements the interface.
    virtual wxWindow* getWindow() = 0;
};
