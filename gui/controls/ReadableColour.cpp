/*
 * Turns colours into luminances, compares them as a contrast ratio, and picks a text colour by
 * that ratio. Candidates are tried in order of preference, and the first that reads wins.
 */
#include "gui/controls/ReadableColour.h"

#include <algorithm>
#include <cmath>

namespace {

// One channel of the sRGB colour as linear light.
double linearChannel(unsigned char channel) {
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const wxColour& colour) {
    return 0.2126 * linearChannel(colour.Red()) + 0.7152 * linearChannel(colour.Green()) +
           0.0722 * linearChannel(colour.Blue());
}

}  // namespace

bool reads(const wxColour& text, const wxColour& background) {
    return contrastRatio(text, background) >= kLeastTextContrast;
}

double contrastRatio(const wxColour& a, const wxColour& b) {
    const double first = relativeLuminance(a) + 0.05;
    const double second = relativeLuminance(b) + 0.05;
    // Larger over smaller makes the argument order irrelevant; black and white give 1.05 / 0.05 =
    // 21.
    return std::max(first, second) / std::min(first, second);
}

wxColour readableColour(const wxColour& text, const wxColour& background, const wxColour& alternative) {
    // Without a valid ground there is nothing to compare, so the text is returned unchecked.
    if (!background.IsOk()) return text;
    if (text.IsOk() && reads(text, background)) return text;
    if (alternative.IsOk() && reads(alternative, background)) return alternative;
    // A tie goes to black.
    return contrastRatio(*wxBLACK, background) >= contrastRatio(*wxWHITE, background) ? *wxBLACK : *wxWHITE;
}
