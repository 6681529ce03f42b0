// The system's XML document: the install description, answer files and the descriptions of
// other installed products, read into a flat array of tags in document order. A tag's index in
// that array is its identity; a tag names its parent by index (-1 at top level) and follows it,
// and siblings follow each other in the order of the input.
//
// It is not a general XML processor: no namespaces, document types, CDATA sections, character
// references or encoding declarations. Text is taken as UTF-8 bytes; the five predefined
// entities are the only thing decoded. Parsing is strict at the caller's choice: each flag
// switches on one well-formedness check, and every refusal is an error chain whose message
// names the byte offset or the tag at fault.
//
// Tag names compare with regard to case, byte for byte and whole; attribute names without
// regard to ASCII case, the last of several attributes of one name winning.
//
// Names, texts and attribute values live in storage of the document and stay valid as long as
// the document does; the tag records themselves move when the tag array grows (another parse
// into the document, a tag added by SetPath), so keep indices, not PXMLTag pointers. A document
// is used by one thread at a time; different documents may be parsed and written at once.
#pragma once

#include <cstdint>
#include <cstdio>

#include "support/containers/GrowableArray.h"
#include "support/xml/PXMLAttributeList.h"
#include "support/xml/PXMLStringPool.h"

class PStream;
struct ErrorChain;

struct PXMLTag {
    // Every tag made by the parser or by SetPath has a list, possibly empty.
    PXMLAttributeList* attributes;
    // The element's text, entities decoded, leading and trailing whitespace removed; null for
    // an element that contains elements (or was created without text).
    char* text;
    char* name;
    int32_t index;
    int32_t parent;
    // Bytes of the text.
    int32_t textLength;
};

class PXML {
public:
    // Parse checks, bits of the flags argument. Callers pass kStrict or 0.
    static constexpr int32_t kCheckOpeningInsideTag = 1;   // a "<" inside a tag
    static constexpr int32_t kCheckClosingName = 2;        // a closing tag's name against its element
    static constexpr int32_t kCheckEndInsideTag = 4;       // the input ending inside a tag
    static constexpr int32_t kCheckSingleRoot = 8;         // a second top-level element
    static constexpr int32_t kCheckAllClosed = 16;         // elements left open at the end
    static constexpr int32_t kCheckTagNameChars = 32;      // characters of tag names
    static constexpr int32_t kCheckAttributeNameChars = 64;  // characters of attribute names
    static constexpr int32_t kStrict = 127;

    PXML();
    virtual ~PXML();
    PXML(const PXML&) = delete;
    PXML& operator=(const PXML&) = delete;

    // Parsing. The error chain comes back through the first argument, null on success. A
    // parse adds to the tags the document already holds; after a refusal the document keeps
    // the tags read so far and is to be discarded.
    void ParseFileStrict(ErrorChain** error, const char* path, int32_t flags);
    // ParseAndInsertStreamStrict at top level.
    void ParseStreamStrict(ErrorChain** error, PStream* stream, int32_t flags);
    // Reads the whole stream (opening it when it is not open, closing it afterwards) and
    // appends its tags; its top-level tags get the given parent (-1: top level).
    void ParseAndInsertStreamStrict(ErrorChain** error, PStream* stream, int32_t parent, int32_t flags);

    // The tag array.
    int32_t GetTagCount() const { return tags_.count(); }
    // Null when the index is outside the array.
    const PXMLTag* GetTag(int32_t index) const {
        return index >= 0 && index < tags_.count() ? &tags_[index] : nullptr;
    }

    // Lookups; -1 means none, and none of them fails otherwise.
    // The lowest index above after whose tag has exactly this name, at any depth.
    int32_t FindTag(const char* name, int32_t after) const;
    // The same among the children of parent (-1: the top-level tags).
    int32_t FindChild(int32_t parent, const char* name, int32_t after) const;
    // Follows a "/"-separated path down from parent; every component must be found. A single
    // leading and a trailing "/" are ignored; an empty component inside fails.
    int32_t FindChildPath(int32_t parent, const char* path) const;
    // Follows a "/"-separated path from the siblings of tag start (from the top level when
    // start is negative), considering only tags after start. A component that is not found is
    // passed over and the next one is sought in the same scope, so only a missing last
    // component gives -1. Each match is appended to matches when given (its step becomes -1).
    int32_t FindPath(const char* path, int32_t start, GrowableArray<int32_t>* matches) const;
    // Appends the indices of the children of parent (-1: the top-level tags) in ascending
    // order, without clearing the array first; its step becomes -1. 0, or -1 for a parent
    // outside the array (or exhausted memory).
    int32_t GetChildren(int32_t parent, GrowableArray<int32_t>& children) const;
    // The tag's attribute of that name (without regard to ASCII case, the last of several);
    // null when the index is outside the array or there is no such attribute.
    const char* GetAttribute(int32_t index, const char* name) const;

    // Writing. Walks the "/"-separated path below parent (-1: top level), creating the tags
    // that are missing, and sets the last one's text (none for null). With alwaysAppend the
    // last component is always a new tag. Returns the last tag's index; -1 for a parent
    // outside the array, an empty path or component, or exhausted memory.
    int32_t SetPath(int32_t parent, const char* path, const char* text, bool alwaysAppend);
    // Replaces the value of the tag's attribute of that name (without regard to case; the
    // name keeps its case) or adds the attribute. -1 when the index is outside the array, a
    // name or value is null or memory is exhausted, else 0.
    int32_t SetAttribute(int32_t index, const char* name, const char* value);
    // Writes every top-level tag to the file with CR LF line ends (a line feed inside a text or
    // value becomes CR LF too, unless it follows a CR already, so a loaded document saves as it
    // was read), and replaces the file whole: the text goes to a new file in the same directory that is then
    // renamed over it, so on any failure the old file stays as it was. 0 on success, -1 when
    // the file cannot be created (a missing directory among the reasons), 1 when a write fails
    // (the text, its flush to the disk or the rename over the old file).
    int32_t SaveFile(const char* path) const;
    // Writes the tag and everything below it, indented by one blank per depth level, one
    // element per line ending in "\n" (a file opened in text mode turns it into CR LF). To the
    // file when one is given, else to the stream. 0, 1 when a write fails, -1 for an index
    // outside the array.
    int32_t WriteTag(int32_t index, FILE* file, PStream* stream, int32_t depth) const;

private:
    class Tokenizer;
    friend class Tokenizer;

    // A new tag at the end of the array with a new empty attribute list; -1 when the heap is
    // exhausted.
    int32_t appendTag(int32_t parent, const char* name, const char* text);
    PXMLAttributeList* newAttributeList();
    // Room for that many more tags, so that a parse does not copy the array as it grows.
    void reserveTags(int32_t more);
    char* copyText(const char* text, int32_t length);
    int32_t writeTree(int32_t index, FILE* file, PStream* stream, int32_t depth, const int32_t* firstChild,
                      const int32_t* nextSibling) const;

    // The tree as links, kept as the tags are added, so that the lookups among the children of
    // a tag take time in proportion to their number and not to the document's size. A tag's
    // children follow it in the array, in the order of their links.
    struct TagLinks {
        int32_t firstChild;
        int32_t lastChild;
        int32_t nextSibling;
    };
    // Links the tag just appended to its parent's children; when that cannot be done (no
    // memory), the lookups scan the tag array from then on.
    void linkLastTag();
    // The first child of parent (-1: the top level) whose index is above after; -1 for none.
    int32_t childAfter(int32_t parent, int32_t after) const;

    GrowableArray<PXMLTag> tags_{-1};
    GrowableArray<TagLinks> links_{-1};
    int32_t firstTopLevel_ = -1;
    int32_t lastTopLevel_ = -1;
    bool linked_ = true;
    // Names, texts, attribute names and values of parsed tags, and every attribute list.
    PXMLStringPool storage_;
};

// Copies source, replacing "&", "<", "'", the double quotation mark and ">" by their entities,
// and terminates the result. A destination of kMaxEscapedBytes bytes per source byte plus one
// always holds the whole text; a smaller one gets as many whole characters as fit. Returns the
// length written (0 when size < 1).
constexpr int32_t kMaxEscapedBytes = 6;
int32_t escapeXmlText(char* destination, int32_t size, const char* source, int32_t length);

// Replaces "&amp;", "&lt;", "&apos;", "&quot;" and "&gt;" (compared with regard to case: "&AMP;"
// stays as it is) by their characters and copies every other byte, "&" included. The destination holds length
// bytes at least (decoding never lengthens); it may be the source. Returns the decoded length;
// nothing is terminated.
int32_t decodeXmlEntities(char* destination, const char* source, int32_t length);

// Formats and writes to the file when one is given, else to the stream. True when the write
// failed (also when there is neither).
bool xmlPrintf(FILE* file, PStream* stream, const char* format, ...) __attribute__((format(printf, 3, 4)));
