// What a rich-text control shows, as lines a test compares: one line per paragraph, its
// alignment (L, C, R, J; the control's default reads L) and left indent, then its runs of
// equally styled text, a styled run in brackets followed by its styles in braces: b, i, u, a
// colour other than black (#RRGGBB), a point size other than the control's font's ("14pt").
//     "C0: [Title]{b} and more"
#pragma once

#include <string>
#include <vector>

class wxRichTextCtrl;

namespace ostra_test {

std::vector<std::string> richTextView(wxRichTextCtrl& control);

}  // namespace ostra_test
