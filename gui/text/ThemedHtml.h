// An HTML page in a theme's text colour: its body wrapped in a font of that colour.
#pragma once

#include <cstdint>

#include "support/strings/String.h"

// Every "<body>" and "<BODY>" of the page becomes "<body><font color=\"#rrggbb\">" and every
// "</body>" and "</BODY>" becomes "</font></body>", in one pass; the colour is 0xAABBGGRR, its
// opacity not written. Tags in other spellings are left, so a page without one keeps its own
// colours. Null for a null page, or when memory runs out. Returns out.
String& themedHtml(String& out, const char* html, uint32_t colour);
