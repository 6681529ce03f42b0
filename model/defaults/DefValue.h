// One Value element of a DefValues document as its data-type steps see it: the attributes they
// read, what the engine knew of the variable before, and whether the new value may replace it.
#pragma once

#include <cstdint>

#include "model/InstallVariable.h"

class Installer;
class PFileConsole;
class ParamList;
class PXML;

struct DefValue {
    static constexpr int32_t kCurrentSize = 1024;

    const PXML* document = nullptr;
    int32_t tag = -1;
    // Never null.
    const char* name = nullptr;
    const char* dataType = nullptr;
    // The element's text (T); null when it has none.
    const char* text = nullptr;
    // The Default attribute; null when absent.
    const char* defaultValue = nullptr;
    const char* useOld = nullptr;
    const char* recalculate = nullptr;
    // The Flags bits, with the recalculate bit when Recalculate holds.
    int32_t flags = 0;
    // GetVariable's code for the name (C below is empty when it is below 0).
    int32_t found = -1;
    char current[kCurrentSize] = {};
    // The step may replace the value: the variable is new or UseOld does not keep the old one.
    bool assign = true;
    // The element is an answer file's, which holds values as a run had them.
    bool fromAnswerFile = false;
    // Where the steps write their warnings (may be null), and the command line (may be null).
    PFileConsole* log = nullptr;
    const ParamList* arguments = nullptr;

    // The attribute of the element (without regard to case); null when absent.
    const char* attribute(const char* attributeName) const;
};

// Runs every data-type step whose word the DataType begins with (without regard to case), in
// the steps' order.
void runValueSources(Installer& engine, const DefValue& value);
