/*
 * Keeps parsed documents by key in a hash table and owns them, deleting them on replacement or
 * destruction. A load parses into a fresh document first and touches the table only on success, so
 * a failed parse leaves the earlier document for that key in place. Pointers from find therefore
 * last only until a successful load of the same key.
 */
#include "support/xml/XmlDocumentCache.h"

#include <new>

#include "support/errors/ErrorChain.h"
#include "support/xml/PXML.h"

namespace {

constexpr uint32_t kRequestedSize = 10;
constexpr float kMaximumLoad = 0.8f;
constexpr float kMinimumLoad = 0.25f;

}  // namespace

XmlDocumentCache::XmlDocumentCache() : documents_(kRequestedSize, kMaximumLoad, kMinimumLoad) {}

XmlDocumentCache::~XmlDocumentCache() {
    for (auto& entry : documents_) delete entry.value();
}

PXML* XmlDocumentCache::find(const char* key) const {
    uint32_t index = documents_.find(key);
    // The table reports a missing key as an index equal to its capacity.
    return index == documents_.capacity() ? nullptr : documents_.entryAt(index).value();
}

void XmlDocumentCache::load(ErrorChain** error, const char* key, const char* path) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    PXML* document = new (std::nothrow) PXML();
    if (document == nullptr) {
        makeError(error, "XmlDocumentCache::load", -1, "Out of memory while loading %s", path ? path : "");
        return;
    }
    document->ParseFileStrict(error, path, PXML::kStrict);
    // The error chain is the only sign of a failed parse, which is why it is cleared beforehand.
    if (*error != nullptr) {
        delete document;
        return;
    }
    uint32_t existing = documents_.find(key);
    if (existing != documents_.capacity()) {
        // A reference to the slot, so the assignment below replaces the pointer inside the table.
        PXML*& stored = documents_.entryAt(existing).value();
        delete stored;
        stored = document;
        return;
    }
    if (!documents_.insert(key, document).valid()) {
        // Nothing was stored: the document would be lost, so it goes, and the caller hears why.
        delete document;
        makeError(error, "XmlDocumentCache::load", -1, "Out of memory while caching %s", path ? path : "");
    }
}
