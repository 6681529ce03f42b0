// Fitting a text into a column of a given pixel width: a path keeps its first and last
// components around "\...\", any other text is cut at the end with "...". The measuring comes in
// as a small callable (a drawing context's text width in the page's font), so the rules can be
// checked with any fixed measure.
#pragma once

#include <cstdint>
#include <functional>

#include <wx/string.h>

class wxDC;

// The width of a text in pixels.
using TextMeasure = std::function<int32_t(const wxString&)>;

// The measure of a drawing context in its current font.
TextMeasure measureWith(wxDC& dc);

// The longest prefix of text followed by "..." that measures less than limit; the empty text for
// a text of at most four characters or when not even one character fits.
wxString truncateWithEllipsis(const wxString& text, int32_t limit, const TextMeasure& measure);

// A path (components separated by '\') of more than three components as its first k and last k
// components around "\...\", with the largest k that measures less than limit and one more
// leading component when that still fits; shorter paths, and paths where no k fits, go through
// truncateWithEllipsis.
wxString shortenPath(const wxString& text, int32_t limit, const TextMeasure& measure);

// A folder's path as a text input shows it in its room: the path itself when it measures less
// than limit; else its first component (the drive), "\...\" and as many of its last components
// as fit, so that the folder's own name stays in sight; else "...\" and as many of its last
// components as fit; where not even the last one fits, its first and last characters around
// "..." (half of them from each end, the odd one at the front), and "..." alone when not even two
// do.
wxString shortenFolderPath(const wxString& text, int32_t limit, const TextMeasure& measure);
