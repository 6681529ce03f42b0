// Parsed XML documents kept in memory under a key of the caller's choosing (the engine uses
// another installed product's name), so a document consulted repeatedly is parsed once a run.
#pragma once

#include "support/containers/StringHashMap.h"

struct ErrorChain;
class PXML;

class XmlDocumentCache {
public:
    XmlDocumentCache();
    // Deletes every stored document; the map then frees its key copies and slots.
    ~XmlDocumentCache();
    XmlDocumentCache(const XmlDocumentCache&) = delete;
    XmlDocumentCache& operator=(const XmlDocumentCache&) = delete;

    // The document stored under the key (compared with case), or null. It stays valid until
    // the same key is loaded again or the cache is destroyed.
    PXML* find(const char* key) const;

    // Parses the UTF-8 path with every check and stores the document under the key, replacing
    // (and deleting) one stored there before. On a parse error the cache is unchanged and the
    // parser's chain is returned as it is; *error is null on success. A null error drops the
    // report.
    void load(ErrorChain** error, const char* key, const char* path);

    int count() const { return int(documents_.count()); }

private:
    StringHashMap<PXML*> documents_;
};
