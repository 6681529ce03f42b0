// A page of HTML (an HtmlEditText control's file, a licence) as the console shows it: its text
// without the markup. The document's head, scripts, styles and comments give nothing; blocks
// (paragraphs, headings, lists, tables) start lines of their own, a paragraph or heading after
// an empty line; list items begin with "- " (numbered ones with their number), a table's cells
// are set apart by a tab and its rows end their lines; white space runs are one blank, but
// inside <pre>; the character references (&amp;, &#233;, &#xE9;, the names of the Latin-1
// letters and of the common signs and quotes) become their characters, and one it does not know
// stays as written. The page's text is taken as UTF-8; malformed markup is read as far as it
// goes, never beyond the text's end.
#pragma once

#include <string>

std::string htmlToText(const char* html);
