// What the front end needs of a progress bar, whichever bar the page shows: the toolkit's gauge
// or one of the owner-drawn bars.
#pragma once

class ProgressBarInterface {
public:
    // The range of a new bar, and the one a range of 0 stands for.
    static constexpr int kDefaultRange = 100;

    virtual ~ProgressBarInterface() = default;
    virtual int getRange() = 0;
    // 0 stands for kDefaultRange.
    virtual void setRange(int range) = 0;
    virtual int getValue() = 0;
    virtual void setValue(int value) = 0;
};
