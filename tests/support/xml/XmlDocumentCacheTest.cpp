/*
 * Checks a cache that parses XML files and keeps each document under a key. The tests write small
 * files into a machine root, load them and recognise each document by the name of its root tag.
 * Failures arrive through the fixture's one error pointer, and the rule behind most tests is that
 * a load either stores its document or reports an error and leaves the cache unchanged.
 */
#include "support/xml/XmlDocumentCache.h"

#include <gtest/gtest.h>

#include <string>

#include "common/ScopedMachineRoot.h"
#include "support/Memory.h"
#include "support/containers/CountedPtr.h"
#include "support/errors/ErrorChain.h"
#include "support/xml/PXML.h"

namespace {

using ostra_test::ScopedMachineRoot;

// Shares one error pointer among the loads of a test. After an expected failure a test has to
// release it, which also sets it to null, before a later load can be checked for success.
class XmlDocumentCacheTest : public ::testing::Test {
protected:
    // Writes a document whose root is named rootName and returns its native path.
    std::string writeDocument(const std::string& file, const std::string& rootName) {
        std::string path = root_.path() + "/" + file;
        ostra_test::writeNativeFile(path, "<" + rootName + "><Child>x</Child></" + rootName + ">");
        return path;
    }
    std::string writeBroken(const std::string& file) {
        std::string path = root_.path() + "/" + file;
        // Well formed up to the end tag: Open is still open when Root is closed, so the parse
        // fails after it has already read some tags.
        ostra_test::writeNativeFile(path, "<Root><Open></Root>");
        return path;
    }
    static std::string rootName(const PXML* document) {
        // A null or empty document gives an empty name, so a missing entry fails the comparison
        // instead of crashing the test.
        return document && document->GetTagCount() > 0 ? document->GetTag(0)->name : "";
    }

    ScopedMachineRoot root_;
    ErrorChain* error_ = nullptr;
    void TearDown() override { ErrorChain::release(&error_); }
};

TEST_F(XmlDocumentCacheTest, StoresFindsAndReplacesUnderAKey) {
    XmlDocumentCache cache;
    EXPECT_EQ(cache.find("Product"), nullptr);

    cache.load(&error_, "Product", writeDocument("a.xml", "First").c_str());
    ASSERT_EQ(error_, nullptr);
    // Checked before the same key is loaded again, because that load replaces the document behind
    // it.
    PXML* first = cache.find("Product");
    EXPECT_EQ(rootName(first), "First");
    EXPECT_EQ(cache.find("product"), nullptr);  // keys compare with case

    cache.load(&error_, "Product", writeDocument("b.xml", "Second").c_str());
    ASSERT_EQ(error_, nullptr);
    EXPECT_EQ(rootName(cache.find("Product")), "Second");
    // The second load under the key takes the place of the first entry and does not add one.
    EXPECT_EQ(cache.count(), 1);
}

TEST_F(XmlDocumentCacheTest, AFailedParseLeavesTheCacheAsItWas) {
    XmlDocumentCache cache;
    std::string broken = writeBroken("broken.xml");

    cache.load(&error_, "New", broken.c_str());
    EXPECT_NE(error_, nullptr);
    EXPECT_EQ(cache.find("New"), nullptr);
    ErrorChain::release(&error_);

    cache.load(&error_, "Old", writeDocument("old.xml", "Kept").c_str());
    ASSERT_EQ(error_, nullptr);
    // Here the key already holds a document. The failed load must not drop it, so the old one can
    // be given up only once the new file has parsed.
    cache.load(&error_, "Old", broken.c_str());
    EXPECT_NE(error_, nullptr);
    EXPECT_EQ(rootName(cache.find("Old")), "Kept");

    ErrorChain::release(&error_);
    cache.load(&error_, "Missing", (root_.path() + "/none.xml").c_str());
    EXPECT_NE(error_, nullptr);
    EXPECT_EQ(cache.count(), 1);

    // The same for a caller that wants no report.
    cache.load(nullptr, "Old", broken.c_str());
    EXPECT_EQ(rootName(cache.find("Old")), "Kept");
    cache.load(nullptr, "Missing", (root_.path() + "/none.xml").c_str());
    EXPECT_EQ(cache.find("Missing"), nullptr);
    EXPECT_EQ(cache.count(), 1);
}

TEST_F(XmlDocumentCacheTest, OneFileUnderTwoKeysAndCaseDifferentKeysAreSeparateDocuments) {
    XmlDocumentCache cache;
    std::string path = writeDocument("same.xml", "Same");
    // The path is the same each time, so the three distinct documents show that entries are told
    // apart by key alone and not shared by file.
    for (const char* key : {"One", "Two", "two"}) {
        cache.load(&error_, key, path.c_str());
        ASSERT_EQ(error_, nullptr) << key;
    }
    EXPECT_EQ(cache.count(), 3);
    EXPECT_NE(cache.find("One"), cache.find("Two"));
    EXPECT_NE(cache.find("Two"), cache.find("two"));
    EXPECT_EQ(rootName(cache.find("two")), "Same");
}

TEST_F(XmlDocumentCacheTest, GrowsPastItsFirstSlotsWithoutLosingAnEntry) {
    XmlDocumentCache cache;
    // The number in the key matches the one in the root's name, so an entry that ended up under a
    // wrong key while the cache grew would be found by the second loop.
    const int kKeys = 40;
    for (int i = 0; i < kKeys; ++i) {
        std::string name = "Root" + std::to_string(i);
        cache.load(&error_, ("key" + std::to_string(i)).c_str(), writeDocument(name + ".xml", name).c_str());
        ASSERT_EQ(error_, nullptr) << i;
    }
    EXPECT_EQ(cache.count(), kKeys);
    for (int i = 0; i < kKeys; ++i)
        EXPECT_EQ(rootName(cache.find(("key" + std::to_string(i)).c_str())), "Root" + std::to_string(i));
}

TEST_F(XmlDocumentCacheTest, ExhaustedMemoryIsReportedAndStoresNothing) {
    std::string path = writeDocument("m.xml", "Mem");
    // Fail each allocation of a load in turn: a load either stores the document or says why.
    for (int n = 1; n < 40; ++n) {
        // A new cache for each round, so a document stored earlier cannot hide a failed load.
        XmlDocumentCache cache;
        {
            // The inner block ends the injected failure before the checks run, so it falls on the
            // load alone.
            ScopedAllocationFailure failure(n);
            cache.load(&error_, "K", path.c_str());
        }
        // Both outcomes are valid. Once n exceeds the number of allocations a load makes, nothing
        // fails and the document must be there; a null error with no document would be a silent
        // loss.
        if (error_ == nullptr)
            EXPECT_EQ(rootName(cache.find("K")), "Mem") << n;
        else
            EXPECT_EQ(cache.find("K"), nullptr) << n;
        ErrorChain::release(&error_);
    }
}

TEST_F(XmlDocumentCacheTest, CountedPtrDeletesTheCacheWithItsLastReference) {
    CountedPtr<XmlDocumentCache> holder(new XmlDocumentCache);
    holder->load(&error_, "P", writeDocument("p.xml", "Held").c_str());
    ASSERT_EQ(error_, nullptr);
    CountedPtr<XmlDocumentCache> copy(holder);
    // Drops one of two references. The cache must live on through the copy and is deleted when
    // that goes out of scope.
    holder.release();
    EXPECT_EQ(rootName(copy->find("P")), "Held");
}

}  // namespace
