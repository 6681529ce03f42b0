// What the front end needs of a progress bar, whichever bar the page shows: the toolkit's gauge
// or one of the owner-drawn bars.
#pragma once

class ProgressBarInterface {
public:
    virtual ~ProgressBarInterface() = default;
    virtual int getRange() = 0;
    // 0 stands for 100.
    virtual void setRange(int range) = 0;
    virtual int getValue() = 0;
    virtual void setValue(int value) = 0;
};
