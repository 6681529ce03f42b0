/*
 * Shortens text and paths to a pixel width by building candidates and measuring them with a
 * function the caller supplies. The searches halve the range of kept characters or components,
 * which relies on a longer candidate being wider. A result has to measure less than limit, so one
 * exactly as wide is rejected. Paths are split at backslashes only.
 */
#include "gui/fields/TextFit.h"

#include <vector>

#include <wx/dc.h>

namespace {

const wxString kEllipsis = "...";
const wxString kPathGap = "\\...\\";

// There is one more part than there are backslashes, so a leading or doubled one gives an empty
// part.
std::vector<wxString> splitComponents(const wxString& text) {
    std::vector<wxString> parts;
    wxString part;
    for (wxUniChar c : text) {
        if (c == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

wxString joinRange(const std::vector<wxString>& parts, size_t from, size_t count) {
    wxString joined;
    for (size_t i = from; i < from + count; ++i) {
        if (i > from) joined += '\\';
        joined += parts[i];
    }
    return joined;
}

// The first lead and the last tail components around the gap.
wxString aroundGap(const std::vector<wxString>& parts, size_t lead, size_t tail) {
    return joinRange(parts, 0, lead) + kPathGap + joinRange(parts, parts.size() - tail, tail);
}

}  // namespace

// The returned function refers to dc, which must outlive it.
TextMeasure measureWith(wxDC& dc) {
    return [&dc](const wxString& text) { return static_cast<int32_t>(dc.GetTextExtent(text).GetWidth()); };
}

wxString truncateWithEllipsis(const wxString& text, int32_t limit, const TextMeasure& measure) {
    const int32_t length = static_cast<int32_t>(text.length());
    if (length <= 4) return wxString();
    int32_t lo = 1;
    // Keeping at most length - 3 characters means the result with its dots is never longer than
    // the text. Text of up to four characters, or a limit too small for one character and the
    // dots, gives an empty string.
    int32_t hi = length - 3;
    int32_t best = 0;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        if (measure(text.Left(mid) + kEllipsis) < limit) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (best == 0) return wxString();
    return text.Left(best) + kEllipsis;
}

wxString shortenFolderPath(const wxString& text, int32_t limit, const TextMeasure& measure) {
    if (measure(text) < limit) return text;
    const std::vector<wxString> parts = splitComponents(text);
    const size_t n = parts.size();
    // At least one component goes: the first and the tail around the gap, then the tail alone.
    for (size_t tail = n >= 3 ? n - 2 : 0; tail >= 1; --tail) {
        const wxString candidate = aroundGap(parts, 1, tail);
        if (measure(candidate) < limit) return candidate;
    }
    for (size_t tail = n >= 2 ? n - 1 : 0; tail >= 1; --tail) {
        const wxString candidate = kEllipsis + '\\' + joinRange(parts, n - tail, tail);
        if (measure(candidate) < limit) return candidate;
    }
    const size_t length = text.length();
    size_t lo = 2;
    size_t hi = length > 1 ? length - 1 : 0;
    size_t best = 0;
    while (lo <= hi) {
        const size_t kept = (lo + hi) / 2;
        // The head gets the odd character: 5 kept characters split into 3 and 2.
        const size_t head = (kept + 1) / 2;
        if (measure(text.Left(head) + kEllipsis + text.Right(kept - head)) < limit) {
            best = kept;
            lo = kept + 1;
        } else {
            hi = kept - 1;
        }
    }
    if (best == 0) return kEllipsis;
    const size_t head = (best + 1) / 2;
    return text.Left(head) + kEllipsis + text.Right(best - head);
}

// Does not check whether the text already fits, so callers should pass only text that is too wide.
wxString shortenPath(const wxString& text, int32_t limit, const TextMeasure& measure) {
    const std::vector<wxString> parts = splitComponents(text);
    const size_t n = parts.size();
    if (n <= 3) return truncateWithEllipsis(text, limit, measure);
    int32_t lo = 1;
    int32_t hi = static_cast<int32_t>(n / 2);
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        if (measure(aroundGap(parts, mid, mid)) < limit) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    // lo - 1 is the largest count that fitted on both sides. For six parts where 2 fits and 3 does
    // not, k is 2, and three leading parts with two trailing ones are tried next.
    const size_t k = static_cast<size_t>(lo - 1);
    if (k < 1) return truncateWithEllipsis(text, limit, measure);
    // With an even count and k = n / 2 one more leading component would repeat the tail's first.
    const wxString longer = aroundGap(parts, k + 1, k);
    if (k + 1 + k <= n && measure(longer) < limit) return longer;
    return aroundGap(parts, k, k);
}
