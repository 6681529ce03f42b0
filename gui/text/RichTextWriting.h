// Writing at the end of a rich-text control in the style that its buffer's style stack holds
// (the spans begun with BeginBold, BeginAlignment ... and not yet ended).
//
// The control's own AppendText moves the insertion point first, and moving it replaces the
// style being written with the style of the text at the new place, so the spans would be lost;
// these write at the end without moving the insertion point through the control. A paragraph's
// alignment and indents are those in effect when its first text arrives: the control applies
// paragraph attributes only to the paragraphs it makes, and the first paragraph of an empty
// control is there before any span begins.
#pragma once

class wxRichTextCtrl;
class wxString;

// Adds the text to the last paragraph.
void appendRichText(wxRichTextCtrl& control, const wxString& text);
// Starts a new paragraph at the end that holds the text (which may be empty).
void addRichParagraph(wxRichTextCtrl& control, const wxString& text);
