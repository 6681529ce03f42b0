#include "gui/text/RichTextWriting.h"

#include <wx/richtext/richtextbuffer.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/string.h>

namespace {

wxRichTextParagraph* lastParagraph(wxRichTextCtrl& control) {
    wxRichTextObjectList::compatibility_iterator last = control.GetBuffer().GetChildren().GetLast();
    return last ? wxDynamicCast(last->GetData(), wxRichTextParagraph) : nullptr;
}

// The next text goes to the end; the caret position is the one before the insertion point.
void caretToEnd(wxRichTextCtrl& control) { control.SetCaretPosition(control.GetLastPosition() - 1); }

}  // namespace

void appendRichText(wxRichTextCtrl& control, const wxString& text) {
    if (text.empty()) return;
    wxRichTextParagraph* paragraph = lastParagraph(control);
    // A paragraph holds only its end until its first text.
    if (paragraph != nullptr && paragraph->GetRange().GetLength() <= 1) {
        wxRichTextAttr paragraphStyle;
        wxRichTextAttr characterStyle;
        wxRichTextSplitParaCharStyles(control.GetDefaultStyleEx(), paragraphStyle, characterStyle);
        paragraph->GetAttributes().Apply(paragraphStyle);
    }
    caretToEnd(control);
    control.WriteText(text);
}

void addRichParagraph(wxRichTextCtrl& control, const wxString& text) {
    control.AddParagraph(text);
    caretToEnd(control);
}
