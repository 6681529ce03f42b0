/*
 * Forwards each call to the control at once and keeps no state of its own. Nesting is therefore
 * the control's: EndStyle ends the style begun last, whatever its kind, so the caller must pair
 * its Begin calls with EndStyle in reverse order.
 */
#include "gui/text/RichTextCtrlSink.h"

#include <wx/colour.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/string.h>

#include "gui/text/RichTextWriting.h"

void RichTextCtrlSink::Clear() { control_.Clear(); }

void RichTextCtrlSink::AppendText(const char* text) {
    if (text != nullptr) appendRichText(control_, wxString::FromUTF8(text));
}

void RichTextCtrlSink::AddParagraph(const char* text) {
    // A null text still adds an empty paragraph, whereas AppendText ignores null.
    addRichParagraph(control_, text != nullptr ? wxString::FromUTF8(text) : wxString());
}

void RichTextCtrlSink::BeginTextColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t /*alpha*/) {
    control_.BeginTextColour(wxColour(red, green, blue));
}

void RichTextCtrlSink::BeginAlignment(Alignment alignment) {
    // Every alignment other than Centre becomes left.
    control_.BeginAlignment(alignment == Alignment::Centre ? wxTEXT_ALIGNMENT_CENTRE : wxTEXT_ALIGNMENT_LEFT);
}

void RichTextCtrlSink::BeginBold() { control_.BeginBold(); }

void RichTextCtrlSink::BeginItalic() { control_.BeginItalic(); }

void RichTextCtrlSink::BeginLeftIndent(int32_t indent, int32_t subIndent) {
    control_.BeginLeftIndent(indent, subIndent);
}

void RichTextCtrlSink::EndStyle() { control_.EndStyle(); }
