// The checks of the markup and RTF fuzz targets: they catch wrong output, not only crashes. A
// failed check ends the program with its message, as a crash ends the fuzzer, unless a test has
// set a failure handler, which then receives the message and the check goes on (fuzz_checks
// feeds each check a faulty output that way). The rich-text sink's findings are only reported.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/strings/Utf.h"
#include "textui/markup/InstallerPlainTextTranslator.h"
#include "textui/markup/MarkupParser.h"
#include "textui/markup/OGMTranslator.h"
#include "textui/markup/RichTextSink.h"
#include "textui/rtf/RichTextCallback.h"

namespace fuzz {

using FailureHandler = void (*)(const char* message);

// Null: a failure prints its message and aborts.
inline FailureHandler& failureHandler() {
    static FailureHandler handler = nullptr;
    return handler;
}

inline void fail(const char* message) {
    if (failureHandler() != nullptr) {
        failureHandler()(message);
        return;
    }
    std::fprintf(stderr, "fuzz check failed: %s\n", message);
    std::abort();
}

// ---- Markup -------------------------------------------------------------------------------

// A translator that checks the walk it receives: reserve first and large enough, every end call
// closing the begin call open last, of the same kind and with the same heading level or list
// type, no text outside the document or empty, and nothing open once the document ends.
class NestingChecker final : public OGMTranslator {
public:
    // The least the walk must reserve: the text builder's block, or the text's length + 1.
    explicit NestingChecker(int64_t leastReserve) : leastReserve_(leastReserve) {}
    ~NestingChecker() = default;

    void beginDocument() override { begin(kDocument); }
    void endDocument() override {
        if (!end(kDocument)) return;
        if (!open_.empty()) fail("nesting: calls still open after endDocument");
        ended_ = true;
    }
    void beginHeading(int32_t level) override {
        if (level < 1 || level > 6) fail("nesting: a heading level out of range");
        begin(kHeading + level);
    }
    void endHeading(int32_t level) override { end(kHeading + level); }
    void beginList(int32_t type) override {
        if (type < kBullets || type > kLetters) fail("nesting: a list type out of range");
        begin(kList + type);
    }
    void endList(int32_t type) override { end(kList + type); }
    void beginItem() override { begin(kItem); }
    void endItem() override { end(kItem); }
    void beginBold() override { begin(kBold); }
    void endBold() override { end(kBold); }
    void beginItalic() override { begin(kItalic); }
    void endItalic() override { end(kItalic); }
    void beginQuote() override { begin(kQuote); }
    void endQuote() override { end(kQuote); }
    void beginParagraph() override { begin(kParagraph); }
    void endParagraph() override { end(kParagraph); }
    void beginComposite() override { begin(kComposite); }
    void endComposite() override { end(kComposite); }
    void text(const char* text) override {
        if (text == nullptr || *text == '\0') fail("nesting: an empty text call");
        if (open_.empty()) fail("nesting: a text outside the document");
    }
    void reserve(int64_t size) override {
        if (reserved_ || !open_.empty()) fail("nesting: reserve after the walk began");
        if (size < leastReserve_) fail("nesting: less reserved than the text builder's block");
        reserved_ = true;
    }

    // After the walk: a document was walked and nothing is left open.
    void finish() const {
        if (!ended_ || !open_.empty()) fail("nesting: the walk did not end its document");
    }

private:
    static constexpr int32_t kDocument = 1000;
    static constexpr int32_t kHeading = 2000;
    static constexpr int32_t kList = 3000;
    static constexpr int32_t kItem = 4000;
    static constexpr int32_t kBold = 5000;
    static constexpr int32_t kItalic = 6000;
    static constexpr int32_t kQuote = 7000;
    static constexpr int32_t kParagraph = 8000;
    static constexpr int32_t kComposite = 9000;

    void begin(int32_t call) {
        if (!reserved_) fail("nesting: a call before reserve");
        if (ended_) fail("nesting: a call after endDocument");
        open_.push_back(call);
    }
    bool end(int32_t call) {
        if (open_.empty() || open_.back() != call) {
            fail("nesting: an end call that closes nothing open");
            return false;
        }
        open_.pop_back();
        return true;
    }

    int64_t leastReserve_;
    bool reserved_ = false;
    bool ended_ = false;
    std::vector<int32_t> open_;
};

// The plain-text translator after a whole walk: its counters and list stack as they started.
inline void checkPlainTextState(const InstallerPlainTextTranslator& translator) {
    InstallerPlainTextTranslator::WalkState state = translator.walkState();
    if (state.paragraphs != 0 || state.composites != 0 || state.bolds != 0 || state.italics != 0 ||
        state.headings != 0)
        fail("plain text: an inline counter is not back at 0 after the walk");
    if (state.lists != 0) fail("plain text: the list stack is not empty after the walk");
    if (state.lineBuffered != 0) fail("plain text: text left in the line buffer after the walk");
}

namespace detail {

inline bool startsWith(const char* at, const char* prefix) {
    return std::strncmp(at, prefix, std::strlen(prefix)) == 0;
}

// The length of the element text of the HTML translators that starts at at; 0 for none.
inline size_t htmlElementAt(const char* at) {
    static const char* const kFixed[] = {
        "<!DOCTYPE html>", "<html>", "</html>", "<head>", "</head>", "<title>", "</title>",
        "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">", "<body>", "</body>",
        "<ul>", "</ul>", "<ol>", "<ol type=\"a\">", "</ol>", "<li>", "</li>", "<blockquote>",
        "</blockquote>", "</p>", "<strong>", "</strong>", "<em>", "</em>", "</font>",
    };
    for (const char* element : kFixed)
        if (at[1] == element[1] && startsWith(at, element)) return std::strlen(element);
    // Headings and paragraphs with their alignment, the closing heading tags, the font colour.
    static const char* const kAlignments[] = {" align=\"left\"", " align=\"right\"", " align=\"center\"",
                                              " align=\"justify\"", ""};
    size_t tag = 0;
    if (at[1] == 'h' && at[2] >= '1' && at[2] <= '6') tag = 3;
    if (at[1] == 'p') tag = 2;
    if (tag > 0) {
        for (const char* alignment : kAlignments) {
            size_t length = std::strlen(alignment);
            if (std::strncmp(at + tag, alignment, length) == 0 && at[tag + length] == '>') return tag + length + 1;
        }
    }
    if (at[1] == '/' && at[2] == 'h' && at[3] >= '1' && at[3] <= '6' && at[4] == '>') return 5;
    if (startsWith(at, "<font color=\"#")) {
        const char* digits = at + std::strlen("<font color=\"#");
        for (int i = 0; i < 6; ++i)
            if (std::strchr("0123456789abcdef", digits[i]) == nullptr || digits[i] == '\0') return 0;
        if (startsWith(digits + 6, "\">")) return std::strlen("<font color=\"#") + 8;
    }
    return 0;
}

}  // namespace detail

// Every "<" of the HTML starts one of the translators' element texts, every "&" one of the four
// entities: text that reaches the output unescaped fails.
inline void checkHtmlEscaping(const char* html) {
    static const char* const kEntities[] = {"&amp;", "&quot;", "&lt;", "&gt;"};
    for (const char* at = html; *at != '\0';) {
        if (*at == '<') {
            size_t element = detail::htmlElementAt(at);
            if (element == 0) {
                fail("HTML: a \"<\" that starts no element");
                return;
            }
            at += element;
            continue;
        }
        if (*at == '&') {
            bool entity = false;
            for (const char* e : kEntities) entity = entity || detail::startsWith(at, e);
            if (!entity) {
                fail("HTML: a \"&\" that starts no entity");
                return;
            }
        }
        ++at;
    }
}

// A rich-text control as a stack of styles: it notes, for the report only, an EndStyle with no
// style open and styles still open at the end of the document. The translator's call order is
// fixed, not the balance of its styles.
class RecordingSink final : public RichTextSink {
public:
    RecordingSink() = default;
    ~RecordingSink() = default;

    void Clear() override { text_.clear(); }
    void AppendText(const char* text) override { textCall(text); }
    void AddParagraph(const char* text) override {
        textCall(text);
        text_ += '\n';
    }
    void BeginTextColour(uint8_t, uint8_t, uint8_t, uint8_t) override { ++open_; }
    void BeginAlignment(Alignment) override { ++open_; }
    void BeginBold() override { ++open_; }
    void BeginItalic() override { ++open_; }
    void BeginLeftIndent(int32_t, int32_t) override { ++open_; }
    void EndStyle() override {
        if (open_ == 0) {
            unmatchedEnd_ = true;
            return;
        }
        --open_;
    }

    bool unmatchedEnd() const { return unmatchedEnd_; }
    int32_t openStyles() const { return open_; }
    const std::string& text() const { return text_; }

private:
    void textCall(const char* text) {
        if (text == nullptr) {
            fail("rich text: a text call without a text");
            return;
        }
        text_ += text;
    }

    int32_t open_ = 0;
    bool unmatchedEnd_ = false;
    std::string text_;
};

// ---- RTF ----------------------------------------------------------------------------------

// The braces of an RTF text, scanned apart from the converter: a backslash skips the next
// character and "\'" up to two more; "{" opens, "}" closes, below 0 or open at the end fails.
inline bool rtfBracesBalanced(const char* text) {
    int64_t depth = 0;
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at == '\\') {
            if (*++at == '\0') break;
            if (*at == '\'') {
                for (int i = 0; i < 2 && at[1] != '\0'; ++i) ++at;
            }
            continue;
        }
        if (*at == '{') ++depth;
        if (*at == '}' && --depth < 0) return false;
    }
    return depth == 0;
}

// The converter gives no text exactly when the braces are unbalanced.
inline void checkRtfResult(const char* text, const char* result) {
    bool balanced = rtfBracesBalanced(text);
    if (balanced && result == nullptr) fail("RTF result: balanced braces, and no text");
    if (!balanced && result != nullptr) fail("RTF result: unbalanced braces, and a text");
}

// Columns as the converter counts them when it wraps: a tab 8, any other byte 1.
inline int64_t rtfColumns(const char* line, size_t length) {
    int64_t columns = 0;
    for (size_t i = 0; i < length; ++i) columns += line[i] == '\t' ? 8 : 1;
    return columns;
}

// With a width, a line longer than the width is one run: blanks and tabs alone, or none of them.
inline void checkRtfWrap(const char* output, int32_t width) {
    if (width <= 0) return;
    for (const char* line = output; *line != '\0';) {
        size_t length = std::strcspn(line, "\n");
        if (rtfColumns(line, length) > width) {
            size_t blanks = 0;
            for (size_t i = 0; i < length; ++i) blanks += line[i] == ' ' || line[i] == '\t' ? 1 : 0;
            if (blanks != 0 && blanks != length) {
                fail("RTF wrap: a line of several runs is longer than the width");
                return;
            }
        }
        line += length;
        if (*line == '\n') ++line;
    }
}

// In mode 0 the text ends with the attributes turned off (and, when wrapped, its line feed).
inline void checkRtfEscapesEnd(const char* output, int32_t width) {
    const std::string expected = width > 0 ? "\033[0m\n" : "\033[0m";
    size_t length = std::strlen(output);
    if (length < expected.size() || expected != output + length - expected.size())
        fail("RTF mode 0: the text does not end with \"\\033[0m\"");
}

// The calls a rich-text view receives, with the texts in order, and whether anything came after
// finish.
class RecordingCallback final : public RichTextCallback {
public:
    std::vector<std::string> texts;
    int32_t finishes = 0;
    bool callAfterFinish = false;

    void clear() {
        texts.clear();
        finishes = 0;
        callAfterFinish = false;
    }

    void writeText(const char* text) override {
        call();
        if (text == nullptr) {
            fail("RTF callback: writeText without a text");
            return;
        }
        texts.emplace_back(text);
    }
    void paragraphBreak() override { call(); }
    void setStyle(int32_t style, bool) override {
        call();
        if (style < kBold || style > kUnderline) fail("RTF callback: a style out of range");
    }
    void setFontSize(int32_t) override { fail("RTF callback: setFontSize, which the converter never calls"); }
    void setAlignment(int32_t alignment) override {
        call();
        if (alignment < kAlignLeft || alignment > kAlignJustified) fail("RTF callback: an alignment out of range");
    }
    void resetFormat() override { call(); }
    void setIndent(int32_t) override { call(); }
    // A second finish is counted, not taken for a call after the first.
    void finish() override { ++finishes; }

private:
    void call() { callAfterFinish = callAfterFinish || finishes > 0; }
};

// After a conversion: finish once exactly when it gave a text, and nothing after it.
inline void checkRtfFinish(const RecordingCallback& callback, const char* result) {
    if (callback.finishes != (result != nullptr ? 1 : 0)) fail("RTF callback: finish not called once for a text");
    if (callback.callAfterFinish) fail("RTF callback: a call after finish");
}

// After a conversion without wrap: the texts given to writeText are the output less its line
// feeds (all of them quiet, from paragraph breaks), and each holds whole UTF-8 sequences, except
// a byte of an invalid one, which comes alone.
inline void checkRtfCallback(const RecordingCallback& callback, const char* output) {
    std::string expected;
    for (const char* at = output; *at != '\0'; ++at)
        if (*at != '\n') expected += *at;
    std::string written;
    for (const std::string& text : callback.texts) {
        written += text;
        for (size_t at = 0; at < text.size();) {
            int32_t length = utf8SequenceLength(text.c_str() + at);
            if (length == 0 && text.size() != 1) {
                fail("RTF callback: a writeText that cuts a UTF-8 sequence");
                return;
            }
            at += length > 0 ? static_cast<size_t>(length) : 1;
        }
    }
    if (written != expected) fail("RTF callback: the texts written are not the output less its line feeds");
}

}  // namespace fuzz
