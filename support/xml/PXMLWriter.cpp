// Creating tags and attributes, and writing a document back out.
#include <cstdarg>
#include <cstring>
#include <string>

#include "host/File.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/PStream.h"
#include "support/strings/String.h"
#include "support/strings/StringBuilder.h"
#include "support/xml/PXML.h"

namespace {

// Texts and values shorter than this are escaped on the stack.
constexpr int32_t kShortText = 1024;
// Formatted pieces shorter than this are formatted on the stack.
constexpr int32_t kFormatBuffer = 4096;

// The escaped form of a text, on the stack for short texts and on the heap for long ones;
// every call has its own, so documents can be written on several threads at once.
class EscapedText {
public:
    EscapedText(const char* text, int32_t length) {
        char* out = stack_;
        int32_t size = int32_t(sizeof stack_);
        if (length >= kShortText) {
            size_t bytes = saturatingByteSize(size_t(length), kMaxEscapedBytes) + 1;
            heap_ = static_cast<char*>(heapAllocate(bytes));
            if (heap_ == nullptr) return;
            out = heap_;
            size = bytes > size_t(INT32_MAX) ? INT32_MAX : int32_t(bytes);
        }
        length_ = escapeXmlText(out, size, text, length);
        text_ = out;
    }
    ~EscapedText() { heapFree(heap_); }
    EscapedText(const EscapedText&) = delete;
    EscapedText& operator=(const EscapedText&) = delete;

    // Null when the heap was exhausted.
    const char* text() const { return text_; }
    int32_t length() const { return length_; }

private:
    char stack_[kShortText * kMaxEscapedBytes] = {};
    char* heap_ = nullptr;
    const char* text_ = nullptr;
    int32_t length_ = 0;
};

// Writes the escaped text; true when that failed.
bool writeEscaped(FILE* file, PStream* stream, const char* text) {
    size_t length = std::strlen(text);
    if (length > size_t(INT32_MAX) / kMaxEscapedBytes) return true;
    EscapedText escaped(text, int32_t(length));
    if (escaped.text() == nullptr) return true;
    return xmlPrintf(file, stream, "%.*s", escaped.length(), escaped.text());
}

// Collects a document in memory with CR LF line ends: every "\n" that does not already follow
// a "\r" becomes "\r\n". The reader keeps a text's CR LF as it is, so turning that LF too would
// add a CR to the line breaks of a text or value on every save. Only writing is supported; a
// write that cannot be stored marks it failed.
class TextModeBuffer : public PStream {
public:
    const StringBuilder& bytes() const { return bytes_; }
    bool failed() const { return failed_; }

    void Write(ErrorChain** error, const void* buffer, int32_t n, int32_t* count) override {
        if (error) ErrorChain::release(error);
        const char* in = static_cast<const char*>(buffer);
        int32_t done = 0;
        while (done < n) {
            const char* lf = static_cast<const char*>(std::memchr(in + done, '\n', size_t(n - done)));
            int32_t run = lf ? int32_t(lf - (in + done)) : n - done;
            if (!appendChecked(in + done, run)) break;
            if (lf) {
                const bool afterCr = run > 0 ? lf[-1] == '\r' : lastWasCr_;
                if (!(afterCr ? appendChecked("\n", 1) : appendChecked("\r\n", 2))) break;
            }
            // Without a "\n" the run reaches the end of the buffer, and is not empty.
            lastWasCr_ = lf ? false : in[done + run - 1] == '\r';
            done += run + (lf ? 1 : 0);
        }
        if (count) *count = done;
        if (done < n) {
            failed_ = true;
            makeError(error, "PXML::SaveFile", -1, "Out of memory while writing the document");
        }
    }

    void Open(ErrorChain** error) override { unsupported(error); }
    void Close(ErrorChain** error) override { unsupported(error); }
    void Flush(ErrorChain** error) override { unsupported(error); }
    void Read(ErrorChain** error, void*, int32_t, int32_t* count) override {
        if (count) *count = 0;
        unsupported(error);
    }
    void Seek(ErrorChain** error, int64_t) override { unsupported(error); }
    void SeekOff(ErrorChain** error, int64_t) override { unsupported(error); }
    void SeekEnd(ErrorChain** error, int64_t) override { unsupported(error); }
    int64_t GetSize() const override { return bytes_.length(); }
    int64_t Tell() const override { return bytes_.length(); }
    bool IsEOF() const override { return true; }
    int32_t GetOpenCount() const override { return 1; }

private:
    bool appendChecked(const char* text, int32_t n) {
        int64_t before = bytes_.length();
        bytes_.appendN(text, n);
        return bytes_.length() == before + n;
    }
    static void unsupported(ErrorChain** error) {
        makeError(error, "PXML::SaveFile", -1, "Operation not supported on a document buffer");
    }

    StringBuilder bytes_{4096, 2.0f};
    bool failed_ = false;
    bool lastWasCr_ = false;  // the last byte taken, for a "\n" that comes with the next write
};

bool writeIndent(FILE* file, PStream* stream, int32_t depth) {
    return depth > 0 && xmlPrintf(file, stream, "%*s", int(depth), "");
}

// Every tag's first child and next sibling from the first tag on, made in one pass, so that
// writing takes time in proportion to the number of tags.
class ChildLinks {
public:
    ChildLinks(const GrowableArray<PXMLTag>& tags, int32_t first) {
        int32_t count = tags.count();
        links_ = static_cast<int32_t*>(heapAllocate(saturatingByteSize(size_t(count), 3 * sizeof(int32_t))));
        if (links_ == nullptr) return;
        firstChild_ = links_;
        nextSibling_ = links_ + count;
        int32_t* lastChild = links_ + 2 * count;
        for (int32_t i = 0; i < 3 * count; ++i) links_[i] = -1;
        for (int32_t i = first + 1; i < count; ++i) {
            int32_t parent = tags[i].parent;
            // Children follow their parent; anything else cannot be reached from first.
            if (parent < first || parent >= i) continue;
            if (lastChild[parent] < 0) {
                firstChild_[parent] = i;
            } else {
                nextSibling_[lastChild[parent]] = i;
            }
            lastChild[parent] = i;
        }
    }
    ~ChildLinks() { heapFree(links_); }
    ChildLinks(const ChildLinks&) = delete;
    ChildLinks& operator=(const ChildLinks&) = delete;

    bool made() const { return links_ != nullptr; }
    const int32_t* firstChild() const { return firstChild_; }
    const int32_t* nextSibling() const { return nextSibling_; }

private:
    int32_t* links_ = nullptr;
    int32_t* firstChild_ = nullptr;
    int32_t* nextSibling_ = nullptr;
};

}  // namespace

int32_t escapeXmlText(char* destination, int32_t size, const char* source, int32_t length) {
    if (destination == nullptr || size < 1) return 0;
    char* out = destination;
    char* last = destination + size - 1;  // room for the terminator
    for (int32_t i = 0; i < length; ++i) {
        const char* entity = nullptr;
        switch (source[i]) {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '\'': entity = "&apos;"; break;
            case '"': entity = "&quot;"; break;
            case '>': entity = "&gt;"; break;
            default: break;
        }
        if (entity == nullptr) {
            if (out == last) break;
            *out++ = source[i];
            continue;
        }
        size_t n = std::strlen(entity);
        if (size_t(last - out) < n) break;
        std::memcpy(out, entity, n);
        out += n;
    }
    *out = '\0';
    return int32_t(out - destination);
}

bool xmlPrintf(FILE* file, PStream* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool failed;
    if (file != nullptr) {
        failed = std::vfprintf(file, format, args) < 0;
    } else if (stream == nullptr) {
        failed = true;
    } else {
        char stack[kFormatBuffer];
        va_list again;
        va_copy(again, args);
        int n = std::vsnprintf(stack, sizeof stack, format, args);
        char* text = stack;
        char* heap = nullptr;
        if (n >= int(sizeof stack)) {
            heap = static_cast<char*>(heapAllocate(size_t(n) + 1));
            if (heap != nullptr) std::vsnprintf(heap, size_t(n) + 1, format, again);
            text = heap;
        }
        va_end(again);
        failed = n < 0 || text == nullptr;
        if (!failed) {
            ScopedErrorChain error;
            int32_t count = 0;
            stream->Write(error.out(), text, n, &count);
            failed = error || count != n;
        }
        heapFree(heap);
    }
    va_end(args);
    return failed;
}

int32_t PXML::appendTag(int32_t parent, const char* name, const char* text) {
    PXMLTag tag{};
    tag.parent = parent;
    tag.index = tags_.count();
    tag.name = storage_.copy(name);
    tag.attributes = newAttributeList();
    if (text != nullptr) {
        size_t length = std::strlen(text);
        if (length > size_t(INT32_MAX) - 1) return -1;
        tag.text = copyText(text, int32_t(length));
        tag.textLength = int32_t(length);
    }
    if (tag.name == nullptr || tag.attributes == nullptr || (text != nullptr && tag.text == nullptr)) return -1;
    if (!tags_.append(tag)) {
        tag.attributes->~PXMLAttributeList();
        return -1;
    }
    linkLastTag();
    return tag.index;
}

int32_t PXML::SetPath(int32_t parent, const char* path, const char* text, bool alwaysAppend) {
    if (path == nullptr || parent < -1 || parent >= tags_.count()) return -1;
    const char* p = *path == '/' ? path + 1 : path;
    // Checked whole first, so that a bad path creates nothing.
    if (*p == '\0' || *p == '/' || std::strstr(p, "//") != nullptr) return -1;
    int32_t current = parent;
    std::string name;
    while (*p != '\0') {
        const char* end = std::strchr(p, '/');
        if (end == nullptr) end = p + std::strlen(p);
        name.assign(p, size_t(end - p));
        p = *end == '/' ? end + 1 : end;
        bool last = *p == '\0';
        int32_t found = -1;
        if (!(last && alwaysAppend)) {
            for (int32_t i = current + 1; i < tags_.count(); ++i) {
                if (tags_[i].parent == current && name == tags_[i].name) {
                    found = i;
                    break;
                }
            }
        }
        if (found < 0) {
            current = appendTag(current, name.c_str(), last ? text : "");
            if (current < 0) return -1;
            continue;
        }
        current = found;
        if (last) {
            PXMLTag& tag = tags_[current];
            char* copy = nullptr;
            size_t length = text != nullptr ? std::strlen(text) : 0;
            if (text != nullptr) {
                if (length > size_t(INT32_MAX) - 1) return -1;
                copy = copyText(text, int32_t(length));
                if (copy == nullptr) return -1;
            }
            tag.text = copy;
            tag.textLength = int32_t(length);
        }
    }
    return current;
}

int32_t PXML::SetAttribute(int32_t index, const char* name, const char* value) {
    if (index < 0 || index >= tags_.count() || name == nullptr || value == nullptr) return -1;
    PXMLAttributeList* list = tags_[index].attributes;
    if (list == nullptr) return 0;
    return list->set(name, value) ? 0 : -1;
}

int32_t PXML::WriteTag(int32_t index, FILE* file, PStream* stream, int32_t depth) const {
    if (index < 0 || index >= tags_.count()) return -1;
    ChildLinks links(tags_, index);
    if (!links.made()) return 1;
    return writeTree(index, file, stream, depth, links.firstChild(), links.nextSibling());
}

int32_t PXML::writeTree(int32_t index, FILE* file, PStream* stream, int32_t depth, const int32_t* firstChild,
                        const int32_t* nextSibling) const {
    // An explicit stack of the elements whose children are being written, so that the depth
    // of a document never reaches the depth of the call stack.
    struct Open {
        int32_t tag;
        int32_t depth;
        int32_t nextChild;
    };
    GrowableArray<Open> open(-1);
    int32_t tag = index;
    int32_t level = depth;
    for (;;) {
        if (tag >= 0) {
            const PXMLTag& t = tags_[tag];
            if (writeIndent(file, stream, level) || xmlPrintf(file, stream, "<%s", t.name)) return 1;
            if (t.attributes != nullptr) {
                for (const PXMLAttribute& a : t.attributes->entries) {
                    if (xmlPrintf(file, stream, " %s=\"", a.name) || writeEscaped(file, stream, a.value ? a.value : "") ||
                        xmlPrintf(file, stream, "\"")) {
                        return 1;
                    }
                }
            }
            if (xmlPrintf(file, stream, ">")) return 1;
            if (firstChild[tag] >= 0) {
                if (xmlPrintf(file, stream, "\n") || !open.append(Open{tag, level, firstChild[tag]})) return 1;
            } else {
                if (t.text != nullptr && t.text[0] != '\0' && writeEscaped(file, stream, t.text)) return 1;
                if (xmlPrintf(file, stream, "</%s>\n", t.name)) return 1;
                if (open.count() == 0) return 0;
            }
        }
        Open& top = open[open.count() - 1];
        if (top.nextChild >= 0) {
            tag = top.nextChild;
            level = top.depth + 1;
            top.nextChild = nextSibling[tag];
            continue;
        }
        if (writeIndent(file, stream, top.depth) || xmlPrintf(file, stream, "</%s>\n", tags_[top.tag].name)) return 1;
        (void)open.setCount(open.count() - 1);
        if (open.count() == 0) return 0;
        tag = -1;
    }
}

int32_t PXML::SaveFile(const char* path) const {
    if (path == nullptr || *path == '\0') return -1;
    ChildLinks links(tags_, 0);
    if (!links.made()) return 1;
    TextModeBuffer text;
    for (int32_t i = 0; i < tags_.count(); ++i) {
        if (tags_[i].parent != -1) continue;
        int32_t result = writeTree(i, nullptr, &text, 0, links.firstChild(), links.nextSibling());
        if (result != 0) return result;
    }
    if (text.failed()) return 1;
    // The host puts the new text beside the old file and renames it over the original only when
    // it is complete and on the disk, so a failure at any point leaves the old file as it was.
    // A file that cannot be made is told apart from one that could not be written whole.
    std::string_view bytes(text.bytes().c_str() ? text.bytes().c_str() : "", size_t(text.bytes().length()));
    host::FileReplacement replacement;
    if (!replacement.begin(path).ok()) return -1;
    if (!replacement.write(bytes.data(), bytes.size()).ok() || !replacement.commit().ok()) return 1;
    return 0;
}
