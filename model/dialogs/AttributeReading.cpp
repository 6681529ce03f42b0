/*
 * Turns attribute texts of a description element into numbers and style fields, putting a stated
 * fallback in place of what is absent. Plain numbers are read leniently and silently, while whole
 * numbers are checked and can log a warning. The geometry, alignment and font readers build on
 * these and each fill their own part of the caller's ElementStyle, so they can be called in any
 * order.
 */
#include "model/dialogs/AttributeReading.h"

#include "model/dialogs/ElementStyle.h"
#include "support/console/PFileConsole.h"
#include "support/strings/NumberText.h"
#include "support/xml/PXML.h"

bool readChildren(const PXML& description, int32_t tag, GrowableArray<int32_t>& children) {
    // GetChildren of -1 would give the top-level elements.
    if (description.GetTag(tag) == nullptr) return false;
    return description.GetChildren(tag, children) == 0;
}

int32_t readNumberAttribute(const PXML& description, int32_t tag, const char* name, int32_t absent) {
    const char* text = description.GetAttribute(tag, name);
    return text != nullptr ? parseIntAtoi(text) : absent;
}

int32_t readWholeNumber(PFileConsole* log, const char* name, const char* text, int32_t fallback) {
    int32_t value = 0;
    // parseInteger returns non-zero on success, so a valid "0" is told apart from a text that is
    // no number.
    if (parseInteger(value, text) != 0) return value;
    if (log != nullptr) {
        log->Printf("WARNING: Failed parsing value of %s (integer expected, got: %s)", name,
                    text != nullptr ? text : "");
    }
    return fallback;
}

void readGeometry(const PXML& description, int32_t tag, int32_t absent, ElementStyle& style) {
    style.x = readNumberAttribute(description, tag, "x", absent);
    style.y = readNumberAttribute(description, tag, "y", absent);
    style.w = readNumberAttribute(description, tag, "w", absent);
    style.h = readNumberAttribute(description, tag, "h", absent);
}

void readAlignment(const PXML& description, int32_t tag, bool centerAllowed, ElementStyle& style) {
    style.horizontalAlignment = horizontalAlignmentOf(description.GetAttribute(tag, "HAlign"), centerAllowed);
    style.verticalAlignment = verticalAlignmentOf(description.GetAttribute(tag, "VAlign"), centerAllowed);
}

void readFont(const PXML& description, int32_t tag, PFileConsole* log, ElementStyle& style) {
    const char* size = description.GetAttribute(tag, "FontSize");
    // Absence is handled before the call, because readWholeNumber would log a warning for null; a
    // missing size is normal and silently gives the default.
    style.fontSize = size != nullptr ? readWholeNumber(log, "FontSize", size, kDefaultFontSize) : kDefaultFontSize;
    style.fontWeight = parseFontWeight(description.GetAttribute(tag, "FontWeight"));
}
