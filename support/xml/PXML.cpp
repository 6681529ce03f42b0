#include "support/xml/PXML.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/PFileStream.h"
#include "support/streams/PStream.h"

namespace {

// Names, texts and attribute lists of a document are cut from blocks of this size.
constexpr int32_t kDocumentBlockSize = 64 * 1024;

// The stream is read into size + 2 bytes, the data followed by terminators.
constexpr int64_t kMaxInputSize = int64_t{INT32_MAX} - 2;

// Install descriptions hold a tag per 100 to 150 bytes; reserving for one per 64 bytes spares
// the copies of a growing tag array at the price of a little unused room.
constexpr int64_t kBytesPerTagEstimate = 64;

constexpr const char* kParseStreamLocation = "PXML::ParseAndInsertStreamStrict";
constexpr const char* kParseFileLocation = "PXML::ParseFileStrict";

enum CharClass : uint8_t {
    kWhitespace = 1,
    // ASCII punctuation that a tag or attribute name may not hold.
    kForbiddenInName = 2,
    // What a name may not begin with.
    kForbiddenFirst = 4,
    // Whitespace and "/": end a tag name and come before an attribute.
    kEndsTagName = 8,
    kBeforeAttribute = 8,
    // Whitespace and "=".
    kEndsAttributeName = 16,
    kQuote = 32,
    // "<", ">" and the terminator: where the one-pass reading of a tag stops.
    kEndsTagScan = 64,
    kAmpersand = 128,
};

struct CharClasses {
    uint8_t of[256] = {};
    constexpr CharClasses() {
        for (char c : {'\t', '\n', '\r', ' '}) of[uint8_t(c)] = kWhitespace | kEndsTagName | kEndsAttributeName;
        for (int c = 0x21; c < 0x7f; ++c) {
            bool punctuation = !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
            bool allowed = c == '-' || c == '.' || c == ':' || c == '_';
            if (punctuation && !allowed) of[c] = kForbiddenInName;
        }
        of[uint8_t('-')] = of[uint8_t('.')] = kForbiddenFirst;
        for (int c = '0'; c <= '9'; ++c) of[c] = kForbiddenFirst;
        of[uint8_t('/')] |= kEndsTagName;
        of[uint8_t('=')] |= kEndsAttributeName;
        of[uint8_t('"')] |= kQuote;
        of[uint8_t('\'')] |= kQuote;
        for (char c : {'<', '>', '\0'}) of[uint8_t(c)] |= kEndsTagScan;
        of[uint8_t('&')] |= kAmpersand;
    }
};
constexpr CharClasses kClasses;

inline bool hasClass(char c, uint8_t classes) {
    return (kClasses.of[uint8_t(c)] & classes) != 0;
}

inline bool isWhitespace(char c) {
    return hasClass(c, kWhitespace);
}

// Moves p up to the first byte of one of the classes (or to end) and returns the classes of
// every byte passed over, so that a name is scanned and checked in one pass.
inline uint8_t scanTo(char*& p, const char* end, uint8_t classes) {
    uint8_t seen = 0;
    for (; p < end; ++p) {
        const uint8_t of = kClasses.of[uint8_t(*p)];
        if ((of & classes) != 0) break;
        seen |= of;
    }
    return seen;
}

// The same without an end: the classes must hold kEndsTagScan, whose terminator ends the text.
// Four bytes a round, as the scans of the tags' bytes take most of the reading's time; a byte
// is read only when the one before it was passed over, so nothing after the terminator is.
inline uint8_t scanToStop(char*& p, uint8_t classes) {
    uint8_t seen = 0;
    for (;; p += 4) {
        uint8_t of = kClasses.of[uint8_t(p[0])];
        if ((of & classes) != 0) return seen;
        seen |= of;
        of = kClasses.of[uint8_t(p[1])];
        if ((of & classes) != 0) {
            p += 1;
            return seen;
        }
        seen |= of;
        of = kClasses.of[uint8_t(p[2])];
        if ((of & classes) != 0) {
            p += 2;
            return seen;
        }
        seen |= of;
        of = kClasses.of[uint8_t(p[3])];
        if ((of & classes) != 0) {
            p += 3;
            return seen;
        }
        seen |= of;
    }
}

// The first byte from p on of one of the classes, which must hold kEndsTagScan; as above.
inline char* skipToStop(char* p, uint8_t classes) {
    static_cast<void>(scanToStop(p, classes));
    return p;
}

// The first byte from p on of an attribute value that needs a look: its closing mark, an "&",
// a "<", a ">" or the terminator. Values are most of a description's bytes, so sixteen of them
// are compared at a time, in the compiler's vectors (one register where the processor has
// them), while all sixteen lie before end: none of them is then the terminator.
inline char* skipValueBytes(char* p, const char* end, char mark) {
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    using Bytes = uint8_t __attribute__((vector_size(16)));
    for (; end - p >= 16; p += 16) {
        Bytes bytes;
        std::memcpy(&bytes, p, sizeof bytes);
        // A comparison gives 0xff in the bytes that match; "<" and ">" differ in one bit only.
        const Bytes hits = Bytes(bytes == uint8_t(mark)) | Bytes(bytes == uint8_t('&')) |
                           Bytes((bytes | uint8_t(2)) == uint8_t('>'));
        uint64_t halves[2];
        std::memcpy(halves, &hits, sizeof halves);
        if (halves[0] != 0) return p + __builtin_ctzll(halves[0]) / 8;
        if (halves[1] != 0) return p + 8 + __builtin_ctzll(halves[1]) / 8;
    }
#endif
    while (*p != mark && !hasClass(*p, kEndsTagScan | kAmpersand)) ++p;
    return p;
}

// A name, given the classes of all its bytes: none forbidden in a name, and not a first byte
// that a name may not begin with.
bool isValidName(const char* name, const char* end, uint8_t seen) {
    if (name < end && (kClasses.of[uint8_t(*name)] & kForbiddenFirst) != 0) return false;
    return (seen & kForbiddenInName) == 0;
}

// The bytes between the first and the last that is not whitespace; empty when all are.
template <class Char>
void findTextBounds(Char*& begin, Char*& end) {
    while (begin < end && isWhitespace(*begin)) ++begin;
    while (end > begin && isWhitespace(end[-1])) --end;
}

inline bool equalsName(const char* name, const char* text, size_t length) {
    return std::strncmp(name, text, length) == 0 && name[length] == '\0';
}

// Where a comment whose text begins at start ends: just after the first ">" that follows a
// run of an even number of hyphens, since the hyphens pair up from the start of the run (a
// third hyphen in a row starts the count again). Null when the comment never ends.
char* skipComment(char* start, char* end) {
    for (char* p = start; p < end;) {
        char* gt = static_cast<char*>(std::memchr(p, '>', size_t(end - p)));
        if (gt == nullptr) return nullptr;
        const char* run = gt;
        while (run > start && run[-1] == '-') --run;
        if (gt - run >= 2 && (gt - run) % 2 == 0) return gt + 1;
        p = gt + 1;
    }
    return nullptr;
}

struct AttributeSpan {
    char* name;
    int32_t nameLength;
    char* value;
    int32_t valueLength;
    bool entities;  // the value holds an "&"
};

}  // namespace

int32_t decodeXmlEntities(char* destination, const char* source, int32_t length) {
    static constexpr struct {
        const char* name;  // after "&", with ";"
        int32_t length;
        char value;
    } kEntities[] = {{"amp;", 4, '&'}, {"lt;", 3, '<'}, {"apos;", 5, '\''}, {"quot;", 5, '"'}, {"gt;", 3, '>'}};
    if (length <= 0) return 0;
    const char* end = source + length;
    char* out = destination;
    while (source < end) {
        const char* amp = static_cast<const char*>(std::memchr(source, '&', size_t(end - source)));
        if (amp == nullptr) amp = end;
        size_t plain = size_t(amp - source);
        if (out != source) std::memmove(out, source, plain);
        out += plain;
        source = amp;
        if (source == end) break;
        char decoded = '&';
        int32_t consumed = 1;
        for (const auto& entity : kEntities) {
            if (end - source - 1 < entity.length) continue;
            if (std::memcmp(source + 1, entity.name, size_t(entity.length)) == 0) {
                decoded = entity.value;
                consumed = 1 + entity.length;
                break;
            }
        }
        *out++ = decoded;
        source += consumed;
    }
    return int32_t(out - destination);
}

// One pass over the NUL-terminated document text, which belongs to the document: names, texts
// and attribute values stay where they are and are terminated and decoded in place, once the
// bytes around them have been read.
class PXML::Tokenizer {
public:
    Tokenizer(PXML& document, char* text, char* end, int32_t parent, int32_t flags)
        : document_(document), base_(text), end_(end), startParent_(parent), current_(parent), flags_(flags) {}

    void run(ErrorChain** error);

private:
    // Most tags are read in one pass that stops at their ">": the end of the name and, for an
    // opening tag, its attributes in spans_. Null for a tag that holds a "<", meets the end of
    // the text or is not well formed; endOfTag and parseTag then read it again and find what
    // the checks refuse or how the tag is taken as it is.
    char* scanOpeningTag(char* opening, char*& nameEnd, int32_t& count);
    static char* scanClosingTag(char* name);
    // The ">" of the tag whose bytes begin at q, after the checks of flags 1 and 4; the end of
    // the text for a tag that runs to it. Null after a refusal.
    char* endOfTag(ErrorChain** error, char* q, char*& nextOpening);
    // nameEnd null: the tag has not been read yet.
    bool openTag(ErrorChain** error, const char* afterOpening, char* body, char* bodyEnd, bool empty, char* nameEnd,
                 int32_t count);
    bool closeTag(ErrorChain** error, const char* body, const char* bodyEnd, const char* closing);
    bool parseTag(ErrorChain** error, char* body, char* bodyEnd, char*& nameEnd, int32_t& count);
    // Terminates and decodes the name and the first count spans, which lie in the tag's body.
    bool makeTag(ErrorChain** error, char* body, char* nameEnd, int32_t count, PXMLTag& made);
    void setText(PXMLTag& tag, char* begin, char* end);
    bool outOfMemory(ErrorChain** error) {
        ErrorChain::assign(error, ErrorChain::outOfMemory());
        return false;
    }
    int32_t offset(const char* p) const { return int32_t(p - base_); }
    PXMLTag& tag(int32_t index) { return document_.tags_[index]; }

    PXML& document_;
    char* base_;
    // The first zero byte of the text: the document ends there.
    char* end_;
    int32_t startParent_;
    int32_t current_;
    int32_t lastOpened_ = -1;
    int32_t flags_;
    // The text since the last tag, comment or instruction.
    char* pendingBegin_ = nullptr;
    char* pendingEnd_ = nullptr;
    GrowableArray<AttributeSpan> spans_{-1};
};

void PXML::Tokenizer::run(ErrorChain** error) {
    char* p = base_;
    // The "<" after the last tag when the check of that tag found it: the next tag's.
    char* nextOpening = nullptr;
    while (p < end_) {
        char* lt = nextOpening != nullptr ? nextOpening : static_cast<char*>(std::memchr(p, '<', size_t(end_ - p)));
        nextOpening = nullptr;
        if (lt == nullptr) break;
        pendingBegin_ = p;
        pendingEnd_ = lt;
        char* q = lt + 1;  // the text is terminated, so q[0] can be read, and so on
        if (q[0] == '!' && q[1] == '-' && q[2] == '-') {
            p = skipComment(q + 3, end_);
            if (p == nullptr) break;
            continue;
        }
        if (q[0] == '?') {
            // The instruction's last bytes (its "?>") are left to the next text.
            char* r = q + 1;
            while (r < end_ && *r != '?' && r[1] != '>') ++r;
            if (r >= end_) break;
            p = r;
            continue;
        }
        char* nameEnd = nullptr;
        int32_t count = 0;
        char* gt = *q == '/' ? scanClosingTag(q + 1) : scanOpeningTag(q, nameEnd, count);
        if (gt == nullptr) {
            gt = endOfTag(error, q, nextOpening);
            if (gt == nullptr) return;
        }
        char* body = q;
        char* bodyEnd = gt;
        findTextBounds(body, bodyEnd);
        bool ok = *q == '/' ? closeTag(error, body, bodyEnd, gt)
                            : openTag(error, q, body, bodyEnd, gt > q && gt[-1] == '/', nameEnd, count);
        if (!ok) return;
        p = gt < end_ ? gt + 1 : end_;
    }
    if ((flags_ & kCheckAllClosed) != 0 && current_ != startParent_) {
        const char* name = startParent_ >= 0 ? tag(startParent_).name : tag(0).name;
        makeError(error, nullptr, 1, "Root tag (<%s>) never closed", name);
    }
}

// Each scan stops at "<", ">" and the terminator as well; having met none of them before the
// ">", the reading takes the same bytes apart as parseTag does within the trimmed body: the
// whitespace before the ">" is passed over where parseTag's loops reach the body's end.
char* PXML::Tokenizer::scanOpeningTag(char* opening, char*& nameEnd, int32_t& count) {
    char* p = opening;
    const uint8_t tagNameClasses = scanToStop(p, kEndsTagName | kEndsTagScan);
    if (p == opening || ((flags_ & kCheckTagNameChars) != 0 && !isValidName(opening, p, tagNameClasses))) {
        return nullptr;
    }
    char* tagNameEnd = p;
    int32_t n = 0;
    for (;;) {
        while (hasClass(*p, kBeforeAttribute)) ++p;
        if (*p == '>') break;
        char* attributeName = p;
        const uint8_t nameClasses = scanToStop(p, kEndsAttributeName | kEndsTagScan);
        if (hasClass(*p, kEndsTagScan)) return nullptr;
        if ((flags_ & kCheckAttributeNameChars) != 0 && !isValidName(attributeName, p, nameClasses)) return nullptr;
        const int32_t nameLength = int32_t(p - attributeName);
        p = skipToStop(p, kQuote | kEndsTagScan);
        if (!hasClass(*p, kQuote)) return nullptr;
        const char mark = *p++;
        char* value = p;
        bool entities = false;
        for (;; ++p) {
            p = skipValueBytes(p, end_, mark);
            if (*p == mark) break;
            if (hasClass(*p, kEndsTagScan)) return nullptr;
            entities = entities || *p == '&';
        }
        if (n == spans_.count() && !spans_.setCount(n + 1)) return nullptr;
        spans_[n++] = AttributeSpan{attributeName, nameLength, value, int32_t(p - value), entities};
        ++p;
    }
    nameEnd = tagNameEnd;
    count = n;
    return p;
}

char* PXML::Tokenizer::scanClosingTag(char* name) {
    char* p = skipToStop(name, kEndsTagScan);
    return *p == '>' ? p : nullptr;
}

char* PXML::Tokenizer::endOfTag(ErrorChain** error, char* q, char*& nextOpening) {
    char* gt = static_cast<char*>(std::memchr(q, '>', size_t(end_ - q)));
    if ((flags_ & kCheckOpeningInsideTag) != 0) {
        // One scan finds a "<" inside the tag or else the next tag's, which the next round
        // then starts from: reading the tag's bytes changes nothing after its ">".
        const char* limit = gt != nullptr ? gt : end_;
        char* inner = static_cast<char*>(std::memchr(q, '<', size_t(end_ - q)));
        if (inner != nullptr && inner >= limit) {
            nextOpening = inner;
            inner = nullptr;
        }
        if (inner != nullptr) {
            if (lastOpened_ < 0) {
                makeError(error, nullptr, 1, "Opening tag at byte %d before root tag is closed", offset(inner));
            } else {
                makeError(error, nullptr, 1, "Opening tag at byte %d before previous tag (<%s>) is closed",
                          offset(inner), tag(lastOpened_).name);
            }
            return nullptr;
        }
    }
    if (gt != nullptr) return gt;
    if ((flags_ & kCheckEndInsideTag) != 0) {
        if (lastOpened_ < 0) {
            makeError(error, nullptr, 1, "Reached EOF before closing root tag");
        } else {
            makeError(error, nullptr, 1, "Reached EOF before closing tag <%s>", tag(lastOpened_).name);
        }
        return nullptr;
    }
    // The tag runs to the end of the text and is taken as it is.
    return end_;
}

bool PXML::Tokenizer::openTag(ErrorChain** error, const char* afterOpening, char* body, char* bodyEnd, bool empty,
                              char* nameEnd, int32_t count) {
    if ((flags_ & kCheckSingleRoot) != 0 && lastOpened_ >= 0 && current_ == -1) {
        makeError(error, nullptr, -1, "Multiple root tags: <%s> and then <%.*s> at byte %d", tag(0).name,
                  int(bodyEnd - body), body, offset(afterOpening));
        return false;
    }
    PXMLTag made{};
    ScopedErrorChain refusal;
    if ((nameEnd == nullptr && !parseTag(refusal.out(), body, bodyEnd, nameEnd, count)) ||
        !makeTag(refusal.out(), body, nameEnd, count, made)) {
        if (current_ == -1) {
            ErrorChain::assign(error, refusal.get());
        } else {
            wrapError(error, refusal.out(), nullptr, refusal.code(), "Tag parent: %s (%d)", tag(current_).name,
                      current_);
        }
        return false;
    }
    made.parent = current_;
    made.index = document_.tags_.count();
    if (empty) {
        made.text = document_.copyText("", 0);
        if (made.text == nullptr) return outOfMemory(error);
    }
    if (!document_.tags_.append(made)) return outOfMemory(error);
    document_.linkLastTag();
    lastOpened_ = made.index;
    current_ = empty ? made.parent : made.index;
    return true;
}

bool PXML::Tokenizer::closeTag(ErrorChain** error, const char* body, const char* bodyEnd, const char* closing) {
    const char* name = body + 1;  // after the "/"
    int nameLength = int(bodyEnd - name);
    if (lastOpened_ < 0 || current_ == startParent_) {
        // Nothing of this parse is open: there is no element to close.
        makeError(error, nullptr, 1, "Closing tag (</%.*s>) at byte %d has no open element", nameLength, name,
                  offset(closing));
        return false;
    }
    PXMLTag& last = tag(lastOpened_);
    if (last.text == nullptr) {
        if ((flags_ & kCheckClosingName) != 0 && !equalsName(last.name, name, size_t(nameLength))) {
            makeError(error, nullptr, 1, "Closing tag (</%.*s>) at byte %d doesn't match last opening tag (<%s>)",
                      nameLength, name, offset(closing), last.name);
            return false;
        }
        // The closing tag has been read, so its "<" may take the text's terminator.
        setText(last, pendingBegin_, pendingEnd_);
    }
    current_ = tag(current_).parent;
    return true;
}

void PXML::Tokenizer::setText(PXMLTag& target, char* begin, char* end) {
    findTextBounds(begin, end);
    int32_t length = decodeXmlEntities(begin, begin, int32_t(end - begin));
    begin[length] = '\0';
    target.text = begin;
    target.textLength = length;
}

bool PXML::Tokenizer::parseTag(ErrorChain** error, char* body, char* bodyEnd, char*& nameEnd, int32_t& count) {
    nameEnd = body;
    const uint8_t tagNameClasses = scanTo(nameEnd, bodyEnd, kEndsTagName);
    if (nameEnd == body) {
        makeError(error, nullptr, -1, "Invalid tag name - no name or leading whitespace");
        return false;
    }
    if ((flags_ & kCheckTagNameChars) != 0 && !isValidName(body, nameEnd, tagNameClasses)) {
        makeError(error, nullptr, -1, "Invalid characters in tagname: %.*s", int(nameEnd - body), body);
        return false;
    }
    count = 0;
    for (char* p = nameEnd;;) {
        while (p < bodyEnd && hasClass(*p, kBeforeAttribute)) ++p;
        if (p >= bodyEnd) break;
        char* attributeName = p;
        const uint8_t nameClasses = scanTo(p, bodyEnd, kEndsAttributeName);
        int nameLength = int(p - attributeName);
        if (p >= bodyEnd) {
            makeError(error, nullptr, -1, "Invalid attrib name - length overrun (not possible?)");
            return false;
        }
        if ((flags_ & kCheckAttributeNameChars) != 0 && !isValidName(attributeName, p, nameClasses)) {
            makeError(error, nullptr, -1, "Invalid attrib name - invalid characters: %.*s", nameLength, attributeName);
            return false;
        }
        // Whatever lies between the name and the first quotation mark, "=" included, is skipped.
        while (p < bodyEnd && !hasClass(*p, kQuote)) ++p;
        if (p >= bodyEnd) {
            makeError(error, nullptr, -2, "Missing opening quotation for attribute: %.*s", nameLength, attributeName);
            return false;
        }
        const char mark = *p++;
        char* value = p;
        char* closing = static_cast<char*>(std::memchr(p, mark, size_t(bodyEnd - p)));
        p = closing != nullptr ? closing : bodyEnd;
        const bool entities = std::memchr(value, '&', size_t(p - value)) != nullptr;
        if (p >= bodyEnd) {
            makeError(error, nullptr, -3, "Missing closing quotation for attribute: %.*s", nameLength, attributeName);
            return false;
        }
        if (count == spans_.count() && !spans_.setCount(count + 1)) return outOfMemory(error);
        spans_[count++] = AttributeSpan{attributeName, nameLength, value, int32_t(p - value), entities};
        ++p;
    }
    return true;
}

bool PXML::Tokenizer::makeTag(ErrorChain** error, char* body, char* nameEnd, int32_t count, PXMLTag& made) {
    PXMLStringPool& storage = document_.storage_;
    made.attributes = document_.newAttributeList();
    auto* entries = static_cast<PXMLAttribute*>(
        count > 0 ? storage.allocate(sizeof(PXMLAttribute) * size_t(count), alignof(PXMLAttribute)) : nullptr);
    if (made.attributes == nullptr || (count > 0 && entries == nullptr)) return outOfMemory(error);
    // The whole tag has been read: every name and value can now be terminated where it
    // ends. The byte after the tag name is whitespace, "/", the ">" or the end of the text;
    // after an attribute name whitespace or "="; after a value its closing mark.
    made.name = body;
    *nameEnd = '\0';
    made.attributes->entries.adopt(entries, count);
    for (int32_t i = 0; i < count; ++i) {
        const AttributeSpan& span = spans_[i];
        PXMLAttribute& entry = entries[i];
        entry.pool = &made.attributes->pool;
        entry.name = span.name;
        span.name[span.nameLength] = '\0';
        entry.value = span.value;
        int32_t length = span.entities ? decodeXmlEntities(span.value, span.value, span.valueLength) : span.valueLength;
        span.value[length] = '\0';
    }
    return true;
}

PXML::PXML() : storage_(kDocumentBlockSize) {}

PXML::~PXML() {
    // The lists live in the document's storage; only what they hold themselves is freed here.
    for (PXMLTag& tag : tags_) {
        if (tag.attributes != nullptr) tag.attributes->~PXMLAttributeList();
    }
    tags_.release();
    links_.release();
}

void PXML::linkLastTag() {
    if (!linked_) return;
    const int32_t index = tags_.count() - 1;
    const int32_t parent = tags_[index].parent;
    // A child always follows its parent; anything else is left to the scans.
    if (links_.count() != index || parent < -1 || parent >= index || !links_.setCount(index + 1)) {
        linked_ = false;
        return;
    }
    links_[index] = TagLinks{-1, -1, -1};
    int32_t& last = parent < 0 ? lastTopLevel_ : links_[parent].lastChild;
    if (last < 0) {
        (parent < 0 ? firstTopLevel_ : links_[parent].firstChild) = index;
    } else {
        links_[last].nextSibling = index;
    }
    last = index;
}

int32_t PXML::childAfter(int32_t parent, int32_t after) const {
    const int32_t count = tags_.count();
    if (parent < -1 || parent >= count) return -1;
    if (!linked_) {
        // Children follow their parent.
        for (int32_t i = std::max(std::max(after, parent) + 1, 0); i < count; ++i) {
            if (tags_[i].parent == parent) return i;
        }
        return -1;
    }
    if (after > parent && after < count && tags_[after].parent == parent) return links_[after].nextSibling;
    int32_t child = parent < 0 ? firstTopLevel_ : links_[parent].firstChild;
    while (child >= 0 && child <= after) child = links_[child].nextSibling;
    return child;
}

PXMLAttributeList* PXML::newAttributeList() {
    void* place = storage_.allocate(sizeof(PXMLAttributeList), alignof(PXMLAttributeList));
    return place != nullptr ? new (place) PXMLAttributeList() : nullptr;
}

void PXML::reserveTags(int32_t more) {
    int32_t count = tags_.count();
    if (more <= 0 || more > INT32_MAX - count || count + more <= tags_.capacity()) return;
    // Raising the count makes the room; lowering it again keeps the room. Without memory the
    // array simply grows as tags come.
    if (tags_.setCount(count + more, true)) (void)tags_.setCount(count);
    const int32_t linked = links_.count();
    if (links_.setCount(linked + more, true)) (void)links_.setCount(linked);
}

char* PXML::copyText(const char* text, int32_t length) {
    return storage_.copy(text, size_t(length));
}

void PXML::ParseFileStrict(ErrorChain** error, const char* path, int32_t flags) {
    ErrorChain::release(error);
    if (path == nullptr || *path == '\0') {
        makeError(error, kParseFileLocation, -1, "Empty file name");
        return;
    }
    PFileStream stream;
    ScopedErrorChain inner;
    stream.OpenFile(inner.out(), path, PFileStream::kGenericRead, PFileStream::kShareRead,
                    PFileStream::kSequentialScan);
    if (inner) {
        wrapError(error, inner.out(), kParseFileLocation, -1, "Could not open file %s for parsing.", path);
        return;
    }
    ParseStreamStrict(inner.out(), &stream, flags);
    if (inner) wrapError(error, inner.out(), kParseFileLocation, inner.code(), "Failed parsing XML file: %s", path);
}

void PXML::ParseStreamStrict(ErrorChain** error, PStream* stream, int32_t flags) {
    ParseAndInsertStreamStrict(error, stream, -1, flags);
}

void PXML::ParseAndInsertStreamStrict(ErrorChain** error, PStream* stream, int32_t parent, int32_t flags) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    if (parent < -1 || parent >= tags_.count()) {
        makeError(error, nullptr, 4, "Trying to insert XML with non-existent parent tag");
        return;
    }
    if (stream == nullptr) {
        makeError(error, kParseStreamLocation, -1, "The provided stream could not be opened");
        return;
    }
    ScopedErrorChain inner;
    if (stream->GetOpenCount() == 0) {
        stream->Open(inner.out());
        if (inner) {
            wrapError(error, inner.out(), kParseStreamLocation, -1, "The provided stream could not be opened");
            return;
        }
    }
    ScopedErrorChain closeError;
    // The whole input is held at once, so its size is checked before anything is allocated:
    // an unknown size (-1) or one that does not fit an int with the terminators is refused.
    int64_t size = stream->GetSize();
    if (size < 0) {
        stream->Close(closeError.out());
        makeError(error, kParseStreamLocation, -1, "The size of the input stream could not be determined");
        return;
    }
    if (size > kMaxInputSize) {
        stream->Close(closeError.out());
        makeError(error, kParseStreamLocation, -1, "Input stream too big for parsing (size: %lld)",
                  static_cast<long long>(size));
        return;
    }
    char* buffer = static_cast<char*>(heapAllocate(size_t(size) + 2));
    if (buffer == nullptr) {
        stream->Close(closeError.out());
        ErrorChain::assign(error, ErrorChain::outOfMemory());
        return;
    }
    int32_t read = 0;
    stream->Read(inner.out(), buffer, int32_t(size), &read);
    if (inner) {
        heapFree(buffer);
        stream->Close(closeError.out());
        char text[ErrorChain::kMessageSize];
        errorChainToBuffer(inner.get(), text, int32_t(sizeof text));
        wrapError(error, inner.out(), kParseStreamLocation, -1, "Error occurred while reading the input stream: %s",
                  text);
        return;
    }
    if (read != size) {
        heapFree(buffer);
        stream->Close(closeError.out());
        makeError(error, nullptr, 3, "Read data does not match file size (read: %d, file size: %d)", read,
                  int32_t(size));
        return;
    }
    buffer[size] = '\0';
    buffer[size + 1] = '\0';
    // The tags keep their names, texts and values in the buffer, so it becomes part of the
    // document's storage.
    if (!storage_.adopt(buffer)) {
        heapFree(buffer);
        stream->Close(closeError.out());
        ErrorChain::assign(error, ErrorChain::outOfMemory());
        return;
    }
    // A zero byte inside the data ends the document there.
    char* end = static_cast<char*>(std::memchr(buffer, '\0', size_t(size) + 1));
    reserveTags(int32_t((end - buffer) / kBytesPerTagEstimate));
    Tokenizer tokenizer(*this, buffer, end, parent, flags);
    tokenizer.run(error);
    stream->Close(closeError.out());
}

int32_t PXML::FindTag(const char* name, int32_t after) const {
    if (name == nullptr) return -1;
    for (int32_t i = after < 0 ? 0 : after + 1; i < tags_.count(); ++i) {
        if (std::strcmp(tags_[i].name, name) == 0) return i;
    }
    return -1;
}

int32_t PXML::FindChild(int32_t parent, const char* name, int32_t after) const {
    if (name == nullptr) return -1;
    for (int32_t i = childAfter(parent, after); i >= 0; i = childAfter(parent, i)) {
        if (std::strcmp(tags_[i].name, name) == 0) return i;
    }
    return -1;
}

int32_t PXML::FindChildPath(int32_t parent, const char* path) const {
    if (path == nullptr || parent < -1 || parent >= tags_.count()) return -1;
    const char* p = *path == '/' ? path + 1 : path;
    if (*p == '\0') return -1;
    int32_t current = parent;
    while (*p != '\0') {
        const char* end = std::strchr(p, '/');
        if (end == nullptr) end = p + std::strlen(p);
        if (end == p) return -1;
        size_t length = size_t(end - p);
        int32_t found = -1;
        for (int32_t i = childAfter(current, current); i >= 0; i = childAfter(current, i)) {
            if (equalsName(tags_[i].name, p, length)) {
                found = i;
                break;
            }
        }
        if (found < 0) return -1;
        current = found;
        p = *end == '/' ? end + 1 : end;
    }
    return current;
}

int32_t PXML::FindPath(const char* path, int32_t start, GrowableArray<int32_t>* matches) const {
    if (matches != nullptr) matches->setStep(-1);
    if (path == nullptr || start >= tags_.count()) return -1;
    int32_t scope = start >= 0 ? tags_[start].parent : -1;
    const char* p = *path == '/' ? path + 1 : path;
    int32_t result = -1;
    for (;;) {
        const char* end = std::strchr(p, '/');
        if (end == nullptr) end = p + std::strlen(p);
        size_t length = size_t(end - p);
        result = -1;
        if (length > 0) {
            const int32_t after = start > scope ? start : scope;
            for (int32_t i = childAfter(scope, after); i >= 0; i = childAfter(scope, i)) {
                if (equalsName(tags_[i].name, p, length)) {
                    result = i;
                    break;
                }
            }
        }
        if (result >= 0) {
            if (matches != nullptr && !matches->append(result)) return -1;
            scope = result;
        }
        if (*end == '\0') return result;
        p = end + 1;
    }
}

int32_t PXML::GetChildren(int32_t parent, GrowableArray<int32_t>& children) const {
    children.setStep(-1);
    if (parent < -1 || parent >= tags_.count()) return -1;
    for (int32_t i = childAfter(parent, parent); i >= 0; i = childAfter(parent, i)) {
        if (!children.append(i)) return -1;
    }
    return 0;
}

const char* PXML::GetAttribute(int32_t index, const char* name) const {
    const PXMLTag* tag = GetTag(index);
    if (tag == nullptr || tag->attributes == nullptr || name == nullptr) return nullptr;
    return tag->attributes->find(name);
}
