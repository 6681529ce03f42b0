// What a translator of the markup tree receives: MarkupParser::translate walks the tree depth
// first and calls, for each node, the begin call of its kind, text with its text, the calls of
// its children and the end call, properly nested. A translator turns the calls into one form of
// output (console text, HTML, rich text); every operation does nothing unless it overrides it.
//
// Translators are plain objects owned by their callers and destroyed as their own types: the
// destructor is not virtual, and protected so that no one deletes a translator through this
// interface.
#pragma once

#include <cstdint>

#include "support/strings/String.h"

class OGMTranslator {
public:
    // List types of beginList and endList.
    static constexpr int32_t kBullets = 0;
    static constexpr int32_t kNumbers = 1;
    static constexpr int32_t kLetters = 2;

    OGMTranslator(const OGMTranslator&) = delete;
    OGMTranslator& operator=(const OGMTranslator&) = delete;

    virtual void beginDocument() {}
    virtual void endDocument() {}
    virtual void beginHeading(int32_t /*level: 1 to 6*/) {}
    virtual void endHeading(int32_t /*level*/) {}
    virtual void beginList(int32_t /*type*/) {}
    virtual void endList(int32_t /*type*/) {}
    virtual void beginItem() {}
    virtual void endItem() {}
    virtual void beginBold() {}
    virtual void endBold() {}
    virtual void beginItalic() {}
    virtual void endItalic() {}
    virtual void beginQuote() {}
    virtual void endQuote() {}
    virtual void beginParagraph() {}
    virtual void endParagraph() {}
    virtual void beginComposite() {}
    virtual void endComposite() {}
    // A NUL-terminated UTF-8 text, never empty.
    virtual void text(const char* /*text*/) {}
    // The size the output is expected to reach: the growth block of the output builder.
    virtual void reserve(int64_t /*size*/) {}
    // The output; left as it is by a translator that writes elsewhere.
    virtual void getResult(String& /*out*/) {}
    // The output, owned by the translator; the empty text from one that writes elsewhere.
    virtual const char* c_str() { return ""; }

protected:
    OGMTranslator() = default;
    ~OGMTranslator() = default;
};
