/*
 * Reads a rich-text control back into plain strings, so that a test can compare its look with
 * literals. The walk goes paragraph by paragraph over the buffer and position by position inside
 * each one, turns the style at a position into a short text, and joins neighbours whose texts are
 * equal into one run. Runs are therefore told apart by what is reported: a difference outside that
 * set, such as another font face, splits nothing.
 */
#include "gui/text/RichTextView.h"

#include <wx/richtext/richtextbuffer.h>
#include <wx/richtext/richtextctrl.h>

namespace ostra_test {

namespace {

char alignmentLetter(wxTextAttrAlignment alignment) {
    switch (alignment) {
        case wxTEXT_ALIGNMENT_CENTRE:
            return 'C';
        case wxTEXT_ALIGNMENT_RIGHT:
            return 'R';
        case wxTEXT_ALIGNMENT_JUSTIFIED:
            return 'J';
        default:
            return 'L';
    }
}

// The order is fixed, so equal styles give equal texts: bold red 14-point type over a 10-point
// base reads {b,#FF0000,14pt}. Black and the base size add nothing, even when set explicitly.
std::string stylesOf(const wxRichTextAttr& style, int basePointSize) {
    std::string styles;
    auto add = [&styles](const std::string& one) { styles += (styles.empty() ? "" : ",") + one; };
    if (style.HasFontWeight() && style.GetFontWeight() >= wxFONTWEIGHT_BOLD) add("b");
    if (style.HasFontItalic() && style.GetFontStyle() == wxFONTSTYLE_ITALIC) add("i");
    if (style.HasFontUnderlined() && style.GetFontUnderlined()) add("u");
    if (style.HasTextColour() && style.GetTextColour() != *wxBLACK)
        add(style.GetTextColour().GetAsString(wxC2S_HTML_SYNTAX).ToStdString());
    if (style.HasFontPointSize() && style.GetFontSize() != basePointSize) add(std::to_string(style.GetFontSize()) + "pt");
    return styles.empty() ? "" : "{" + styles + "}";
}

}  // namespace

std::vector<std::string> richTextView(wxRichTextCtrl& control) {
    std::vector<std::string> lines;
    const int basePointSize = control.GetFont().GetPointSize();
    for (wxRichTextObjectList::compatibility_iterator node = control.GetBuffer().GetChildren().GetFirst(); node;
         node = node->GetNext()) {
        auto* paragraph = wxDynamicCast(node->GetData(), wxRichTextParagraph);
        if (paragraph == nullptr) continue;
        const wxRichTextAttr& attributes = paragraph->GetAttributes();
        std::string line = std::string(1, alignmentLetter(attributes.GetAlignment())) +
                           std::to_string(attributes.GetLeftIndent()) + ":";
        const size_t prefix = line.size();
        const wxRichTextRange range = paragraph->GetRange();
        std::string run;
        std::string runStyles;
        auto endRun = [&] {
            if (!run.empty()) line += runStyles.empty() ? run : "[" + run + "]" + runStyles;
            run.clear();
        };
        // The paragraph's last position is its end, not a character.
        for (long position = range.GetStart(); position < range.GetEnd(); ++position) {
            wxRichTextAttr style;
            control.GetStyle(position, style);
            const std::string styles = stylesOf(style, basePointSize);
            // The old run is written before its styles are replaced; the other way round it would
            // carry the styles of the character after it.
            if (styles != runStyles) endRun();
            runStyles = styles;
            run += control.GetRange(position, position + 1).ToStdString(wxConvUTF8);
        }
        endRun();
        // An empty paragraph stays "L0:", with no space after the colon.
        if (line.size() > prefix) line.insert(prefix, " ");
        lines.push_back(line);
    }
    return lines;
}

}  // namespace ostra_test
