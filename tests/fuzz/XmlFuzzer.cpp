// Feeds the XML reader documents as answer files and install descriptions arrive from users: the
// first byte chooses the parse checks, the rest is the document. A document that parses with the
// checks of tag and attribute names is written out and read again with the same checks, which
// must give the same tags. The writer writes names as they are, so a name that only the lax
// reader takes ("?", from "< ?") cannot be written back; texts and values always can.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/errors/ErrorChain.h"
#include "support/streams/PBufStream.h"
#include "support/xml/PXML.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "xml fuzzer: %s\n", what);
    std::abort();
}

bool parse(PXML& document, std::string& bytes, int32_t flags) {
    PBufStream stream;
    stream.Attach(bytes.data(), int32_t(bytes.size()));
    ScopedErrorChain error;
    document.ParseStreamStrict(error.out(), &stream, flags);
    return !error;
}

// The document as the writer gives it, every top-level tag in turn.
std::string written(const PXML& document) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) fail("no scratch file");
    for (int32_t i = 0; i < document.GetTagCount(); ++i)
        if (document.GetTag(i)->parent == -1 && document.WriteTag(i, file, nullptr, 0) != 0) fail("a write failed");
    std::string text(size_t(std::ftell(file)), '\0');
    std::rewind(file);
    if (std::fread(text.data(), 1, text.size(), file) != text.size()) fail("the scratch file cannot be read");
    std::fclose(file);
    return text;
}

bool sameText(const char* a, const char* b) { return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0; }

// Names, parents, texts and attributes, in order; an element without text reads back with an
// empty one, which is the same to every caller.
void expectSameTags(const PXML& first, const PXML& second) {
    if (first.GetTagCount() != second.GetTagCount()) fail("another number of tags");
    for (int32_t i = 0; i < first.GetTagCount(); ++i) {
        const PXMLTag* a = first.GetTag(i);
        const PXMLTag* b = second.GetTag(i);
        if (std::strcmp(a->name, b->name) != 0) fail("another tag name");
        if (a->parent != b->parent) fail("another parent");
        if (!sameText(a->text, b->text)) fail("another text");
        int32_t count = a->attributes != nullptr ? a->attributes->count() : 0;
        if (count != (b->attributes != nullptr ? b->attributes->count() : 0)) fail("another number of attributes");
        for (int32_t k = 0; k < count; ++k) {
            const PXMLAttribute& x = (*a->attributes)[k];
            const PXMLAttribute& y = (*b->attributes)[k];
            if (std::strcmp(x.name, y.name) != 0) fail("another attribute name");
            if (!sameText(x.value, y.value)) fail("another attribute value");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1 << 20) return 0;
    const int32_t flags = data[0] & PXML::kStrict;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    PXML document;
    if (!parse(document, bytes, flags)) return 0;
    constexpr int32_t kNameChecks = PXML::kCheckTagNameChars | PXML::kCheckAttributeNameChars;
    if ((flags & kNameChecks) != kNameChecks) return 0;

    std::string text = written(document);
    PXML again;
    if (!parse(again, text, flags)) fail("the written document does not parse");
    expectSameTags(document, again);
    return 0;
}
