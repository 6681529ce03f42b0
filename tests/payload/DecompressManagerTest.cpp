/*
 * Packs small overlay files, loads them through the reader and compares what comes out with the
 * strings that went in, for sound and for damaged payloads. A fixture writes the source files,
 * turns a JSON description into packed bytes and places them under a fresh name; a test then calls
 * init with request bits before it looks up, views or inflates entries. Damage comes either from
 * keys that the packer obeys or from edits to the packed bytes, which are then placed again. The
 * later tests build byte strings by hand and call the installations reader and the helpers
 * directly on streams in memory.
 */
#include "payload/DecompressManager.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/Packer.h"
#include "common/PseudoRandom.h"
#include "payload/DecompressHelpers.h"
#include "payload/FastInflater.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/PBufStream.h"

namespace {

using Manager = DecompressManager;

// Reads the newest record alone; an underlying error needs a second call on its cause. Accepting
// null lets an assertion on a missing cause print "(no error)" instead of crashing the test.
std::string message(const ErrorChain* error) {
    return error != nullptr ? error->message : "(no error)";
}

// The numbers the packer's layout map gives for a key, in the order they appear.
std::vector<int64_t> layoutValues(const std::string& layout, const std::string& key) {
    std::vector<int64_t> values;
    // The quotes belong to the search text, so asking for "size" does not hit "uncompressed_size".
    const std::string quoted = "\"" + key + "\": ";
    for (size_t at = layout.find(quoted); at != std::string::npos; at = layout.find(quoted, at + 1)) {
        // std::stoll stops at the first character that cannot belong to the number, so the rest of
        // the map may follow it in the substring. A key whose value is not a number would make it
        // throw.
        values.push_back(std::stoll(layout.substr(at + quoted.size())));
    }
    return values;
}

using ostra_test::pseudoRandom;

// What the tests pack: an install description, an image, a program that does not compress,
// a text of some kilobytes, a long text that compresses well, and an empty file.
struct Contents {
    std::string installXml = "<?xml version=\"1.0\"?>\n<OstraGroupInstallation Name=\"Test\"/>\n";
    std::string splash = pseudoRandom(5000, 11);
    std::string app = pseudoRandom(3000, 22);
    std::string readme;
    std::string big;
    Contents() {
        for (int i = 0; i < 60; ++i) readme += "Line " + std::to_string(i) + " of the notes that come with it.\n";
        // Gives 197930 bytes: 2070 records with a one-digit number take 9 bytes and the other
        // 17930 take 10. That is far more than the other files hold, yet it deflates to less than
        // the 5000 random bytes of the image, which HoldsNoMoreThanTheLargestStoredFile relies on.
        for (int i = 0; i < 20000; ++i) big += "record " + std::to_string(i % 97) + ";";
    }
};

// The strings are built once, at the first call, and live until the program ends, so references to
// them may be kept across tests.
const Contents& contents() {
    static const Contents c;
    return c;
}

// Puts both names into the JSON unescaped, so they must not contain quotes or backslashes.
std::string fileJson(const std::string& alias, const std::string& file) {
    return "{\"alias\": \"" + alias + "\", \"file\": \"" + file + "\"}";
}

// The order fixes the indexes that tests use: install.xml is 0 and splash.png is 1, both in the
// installer table and in the lists read from the layout map.
const std::string kInstallerFiles =
    "\"installer_files\": [" + fileJson("install.xml", "install.xml") + ", " + fileJson("splash.png", "splash.png") + "]";
// In the product table app.exe, readme.txt, big.dat and empty.txt are 0 to 3. The layout map lists
// them behind the two installer files, so there they are 2 to 5; readme.txt is therefore index 1
// in an error message but index 3 in layoutValues.
const std::string kProductFiles = "\"product_files\": [" + fileJson("app.exe", "app.exe") + ", " +
                                  fileJson("readme.txt", "readme.txt") + ", " + fileJson("big.dat", "big.dat") + ", " +
                                  fileJson("empty.txt", "empty.txt") + "]";

// The usual overlay with extra keys (solid, installations, damage) added.
std::string overlay(const std::string& extra = "") {
    // The extra text must be complete key and value pairs without a comma at its end, since the
    // closing brace follows it directly.
    return "{" + kInstallerFiles + ", " + kProductFiles + (extra.empty() ? "" : ", " + extra) + "}";
}

// Gives a test its own workspace with the six source files already in it. A test may write further
// sources before it packs, and the readers it creates work on the files that place leaves in the
// workspace.
class OverlayTest : public ::testing::Test {
protected:
    struct Packed {
        std::string path;
        std::string bytes;
        std::string layout;
    };

    void SetUp() override {
        const Contents& c = contents();
        workspace_.writeFile("install.xml", c.installXml);
        workspace_.writeFile("splash.png", c.splash);
        workspace_.writeFile("app.exe", c.app);
        workspace_.writeFile("readme.txt", c.readme);
        workspace_.writeFile("big.dat", c.big);
        workspace_.writeFile("empty.txt", "");
    }

    Packed pack(const std::string& description) {
        Packed packed;
        std::string message;
        // A refusal is recorded with ADD_FAILURE because a function that returns a value cannot
        // use the ASSERT macros. The test goes on with an empty path, so one that would misread
        // that has to check the path itself.
        if (!workspace_.pack(description, packed.bytes, packed.layout, message)) {
            ADD_FAILURE() << "the packer refused " << description << ": " << message;
            return packed;
        }
        packed.path = place(packed.bytes);
        return packed;
    }

    // The bytes as a file of their own in the workspace.
    std::string place(const std::string& bytes) {
        // The counter rises before use, giving payload1.bin, payload2.bin and so on. Since no name
        // repeats within a test, the path of an earlier payload stays valid after the next one is
        // packed or edited.
        std::string name = "payload" + std::to_string(++files_) + ".bin";
        workspace_.writeFile(name, bytes);
        return workspace_.path() + "/" + name;
    }

    void write(const std::string& name, const std::string& bytes) { workspace_.writeFile(name, bytes); }

    // The content of the alias, or its error as "error CODE: MESSAGE". Checks the NUL behind
    // the data.
    static std::string take(Manager& manager, const char* alias, FileEntry* entry = nullptr) {
        // Folds success and failure into one string so that a test can compare either in one line.
        // The caller's entry, when given, is filled by the same call.
        ScopedErrorChain error;
        uint8_t* buffer = nullptr;
        int64_t size = -1;
        manager.decompressFile(error.out(), alias, &size, &buffer, entry);
        if (error) {
            // A failed call must leave the null pointer alone; that is also why nothing is freed
            // on this path.
            EXPECT_EQ(buffer, nullptr);
            return "error " + std::to_string(error.code()) + ": " + message(error.get());
        }
        EXPECT_EQ(buffer[size], 0);
        // The length decides how much is copied, not the NUL, because the random contents may hold
        // zero bytes of their own.
        std::string content(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
        heapFree(buffer);
        return content;
    }

    // Request bits are 1 for the product files, 2 for the installer files and 4 for the embedded
    // installations. A null path goes on with the path and offset stored by an earlier call, and
    // the offset given here then has no effect.
    static std::string init(Manager& manager, const char* path, int64_t offset, uint32_t request) {
        ScopedErrorChain error;
        manager.init(error.out(), path, offset, request);
        if (!error) return "ok";
        return "error " + std::to_string(error.code()) + ": " + message(error.get());
    }

    ostra_test::PackerWorkspace workspace_;
    // Number of payload files placed so far in this test; place derives the next name from it.
    int files_ = 0;
};

// ---- Lookup

TEST_F(OverlayTest, TakesEveryFileOutOfBothBlobs) {
    // Runs the same expectations over two per-file blobs, a solid product blob, and two solid
    // blobs, so the content must not depend on how it was packed.
    for (const char* solid : {"", "\"product_solid\": {\"stripes\": 5}",
                              "\"installer_solid\": {\"stripes\": 2}, \"product_solid\": true"}) {
        Packed p = pack(overlay(solid));
        Manager m;
        ASSERT_EQ(init(m, p.path.c_str(), 0, 3), "ok") << solid;
        const Contents& c = contents();
        EXPECT_EQ(take(m, "install.xml"), c.installXml) << solid;
        EXPECT_EQ(take(m, "splash.png"), c.splash) << solid;
        EXPECT_EQ(take(m, "app.exe"), c.app) << solid;
        EXPECT_EQ(take(m, "readme.txt"), c.readme) << solid;
        EXPECT_EQ(take(m, "big.dat"), c.big) << solid;
        // An empty file is found, but taking it ends in error 2 instead of an empty result. The
        // code is the same as for an empty alias, so the message tells the two apart.
        EXPECT_EQ(take(m, "empty.txt"), "error 2: Decompressed file is empty. (size: 0)") << solid;
    }
}

// A view of a file of a solid blob points into the expanded archive; a per-file blob inflates
// into the scratch block, which a smaller file after a larger one uses again.
TEST_F(OverlayTest, ViewsAFileWithoutABlockOfItsOwn) {
    const Contents& c = contents();
    for (bool solid : {false, true}) {
        SCOPED_TRACE(solid ? "solid" : "per file");
        Packed p = pack(overlay(solid ? "\"product_solid\": {\"stripes\": 3}" : ""));
        Manager m;
        ASSERT_EQ(init(m, p.path.c_str(), 0, 3), "ok");
        InflateBuffer scratch;
        FileView view;
        // Copies the viewed bytes at once and frees nothing: the view merely points into the blob
        // or into scratch, and the next view may overwrite scratch.
        const auto viewed = [&](const char* alias) {
            ScopedErrorChain error;
            m.viewFile(error.out(), alias, &view, &scratch);
            if (error) return "error " + std::to_string(error.code()) + ": " + message(error.get());
            return std::string(reinterpret_cast<const char*>(view.data), static_cast<size_t>(view.size));
        };
        EXPECT_EQ(viewed("big.dat"), c.big);
        EXPECT_STREQ(view.entry.header.alias, "big.dat");
        const uint8_t* bigAt = view.data;
        const uint8_t* blob = m.productFiles().blob;
        // Tests that the whole view, not just its start, lies inside the held blob. For the solid
        // blob it must, and scratch stays unallocated; for the per-file blob the bytes lie in
        // scratch instead.
        const bool inBlob = bigAt >= blob && bigAt + view.size <= blob + m.productFiles().blobSize;
        EXPECT_EQ(inBlob, solid);
        EXPECT_EQ(scratch.bytes == nullptr, solid);

        EXPECT_EQ(viewed("readme.txt"), c.readme);
        if (!solid) {
            // The 2390 bytes of readme.txt fit into the block that big.dat needed, so the address
            // stays the same. This holds just because the larger file was viewed first.
            EXPECT_EQ(view.data, bigAt);
        }
        // The installer files of either overlay come from a per-file blob.
        EXPECT_EQ(viewed("install.xml"), c.installXml);
        // In the solid round this is the first file that has to be inflated, so scratch is
        // allocated here; in the per-file round it is used once more.
        EXPECT_EQ(view.data, scratch.bytes.get());

        EXPECT_EQ(viewed("empty.txt"), "error 2: Decompressed file is empty. (size: 0)");
        // A failed view is cleared, so the caller is not left with a pointer to the content of the
        // file viewed before.
        EXPECT_EQ(view.data, nullptr);
        EXPECT_EQ(view.size, 0);
        EXPECT_EQ(viewed(""), "error 2: Empty alias for decompressing file!");
        EXPECT_EQ(viewed("missing"), "error -7: Could not find requested alias in compressed binary (missing)!");
    }
}

// Whether a blob is solid is decided for each blob by its own first bytes.
TEST_F(OverlayTest, DecidesSolidForEachBlobOnItsOwn) {
    // One stripe still makes a blob solid, and 256 is accepted while the damage list below has 257
    // refused, so the last row sits on the upper limit.
    struct Case {
        const char* extra;
        int32_t installerSolid;
        int32_t productSolid;
    } cases[] = {{"", 0, 0},
                 {"\"product_solid\": {\"stripes\": 3}", 0, 1},
                 {"\"installer_solid\": {\"stripes\": 1}", 1, 0},
                 {"\"installer_solid\": true, \"product_solid\": {\"stripes\": 256}", 1, 1}};
    for (const Case& c : cases) {
        Packed p = pack(overlay(c.extra));
        Manager m;
        ASSERT_EQ(init(m, p.path.c_str(), 0, 3), "ok") << c.extra;
        EXPECT_EQ(m.installerFiles().solid, c.installerSolid) << c.extra;
        EXPECT_EQ(m.productFiles().solid, c.productSolid) << c.extra;
        // Takes one file from either blob, which shows that the solid flag of one table does not
        // steer how the other is read.
        EXPECT_EQ(take(m, "big.dat"), contents().big) << c.extra;
        EXPECT_EQ(take(m, "splash.png"), contents().splash) << c.extra;
    }
}

TEST_F(OverlayTest, ReturnsTheEntryAndItsDigest) {
    Packed p = pack(overlay());
    Manager m;
    ASSERT_EQ(init(m, p.path.c_str(), 0, 3), "ok");
    std::vector<int64_t> positions = layoutValues(p.layout, "position");
    std::vector<int64_t> sizes = layoutValues(p.layout, "uncompressed_size");
    // Two installer files and four product files, with the empty one counted too. The indexes 3
    // and 4 used below depend on this.
    ASSERT_EQ(positions.size(), 6u);

    FileEntry entry;
    EXPECT_EQ(take(m, "readme.txt", &entry), contents().readme);
    EXPECT_EQ(entry.position, positions[3]);
    EXPECT_EQ(entry.header.tag, OverlayFormat::kFileTag);
    EXPECT_EQ(entry.header.uncompressedSize, sizes[3]);
    EXPECT_STREQ(entry.header.alias, "readme.txt");
    EXPECT_STREQ(entry.header.sourceName, "readme.txt");

    // The digest is the one the packer computed over the content.
    const std::string key = "\"md5\": \"";
    size_t at = p.layout.find(key);
    // The first find gives the digest of entry 0, and three more steps lead to entry 3,
    // readme.txt. The digest text is 32 hex digits for 16 bytes.
    for (int i = 0; i < 3; ++i) at = p.layout.find(key, at + 1);
    std::string expected = p.layout.substr(at + key.size(), 32);
    ScopedErrorChain error;
    uint8_t* buffer = nullptr;
    int64_t size = 0;
    uint8_t digest[16];
    m.decompressFileWithDigest(error.out(), "readme.txt", &size, &buffer, digest);
    ASSERT_FALSE(error) << message(error.get());
    heapFree(buffer);
    char hex[33];
    // Writes two digits and a NUL at a time; the next round overwrites that NUL, and the last one
    // lands in hex[32], which is why the array has 33 bytes.
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_EQ(std::string(hex), expected);

    // A failure that nobody hears of writes no digest.
    uint8_t untouched[16];
    std::memset(untouched, 0xa5, sizeof(untouched));
    std::memcpy(digest, untouched, sizeof(digest));
    buffer = nullptr;
    m.decompressFileWithDigest(nullptr, "no-such-alias", &size, &buffer, digest);
    EXPECT_EQ(std::memcmp(digest, untouched, sizeof(digest)), 0);
    EXPECT_EQ(buffer, nullptr);

    FileEntry info;
    // The chain is still empty here, since the failing call before it was given no place to report
    // to.
    m.getFileInfo(error.out(), &info, "big.dat");
    ASSERT_FALSE(error) << message(error.get());
    EXPECT_EQ(info.position, positions[4]);
    EXPECT_EQ(info.header.uncompressedSize, static_cast<int64_t>(contents().big.size()));
}

TEST_F(OverlayTest, ReplacesTheCallersBufferOnlyOnSuccess) {
    Packed p = pack(overlay());
    Manager m;
    ASSERT_EQ(init(m, p.path.c_str(), 0, 3), "ok");
    // The block has to come from heapAllocate, because a successful call releases the caller's old
    // block itself.
    uint8_t* buffer = static_cast<uint8_t*>(heapAllocate(10));
    uint8_t* before = buffer;
    int64_t size = 77;
    ScopedErrorChain error;
    // The failing lookup must change neither the pointer nor the size, so the marker 77 and the
    // old address are both still there. The same block is then handed to the call that succeeds.
    m.decompressFile(error.out(), "missing", &size, &buffer, nullptr);
    EXPECT_EQ(error.code(), -7);
    EXPECT_EQ(buffer, before);
    EXPECT_EQ(size, 77);
    // Success frees the old block (the sanitizer would report a leak otherwise).
    m.decompressFile(error.out(), "install.xml", &size, &buffer, nullptr);
    ASSERT_FALSE(error);
    EXPECT_EQ(size, static_cast<int64_t>(contents().installXml.size()));
    // Comparing as a C string works because the description is plain text and the reader puts a
    // NUL behind the data.
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer), contents().installXml.c_str());
    heapFree(buffer);
}

TEST_F(OverlayTest, ReportsEmptyAndUnknownAliases) {
    Packed p = pack(overlay());
    Manager m;
    ASSERT_EQ(init(m, p.path.c_str(), 0, 3), "ok");
    // A null alias and an empty one give the same code 2, distinct from the -7 for a name that is
    // not in the tables.
    EXPECT_EQ(take(m, nullptr), "error 2: Empty alias for decompressing file!");
    EXPECT_EQ(take(m, ""), "error 2: Empty alias for decompressing file!");
    EXPECT_EQ(take(m, "nothing.txt"),
              "error -7: Could not find requested alias in compressed binary (nothing.txt)!");
    // Exact and case-sensitive.
    EXPECT_EQ(take(m, "Install.xml").substr(0, 9), "error -7:");
    EXPECT_EQ(take(m, "install.xm").substr(0, 9), "error -7:");
    // hasAlias has no error to report through, so null, empty and unknown names all come back as
    // false.
    EXPECT_FALSE(m.hasAlias(nullptr));
    EXPECT_FALSE(m.hasAlias(""));
    EXPECT_FALSE(m.hasAlias("INSTALL.XML"));
    EXPECT_TRUE(m.hasAlias("install.xml"));

    ScopedErrorChain error;
    FileEntry entry;
    m.getFileInfo(error.out(), &entry, "");
    EXPECT_EQ(error.code(), 2);
    // Looking up file information has wordings of its own for both failures, although the codes
    // equal those of decompressFile.
    EXPECT_EQ(message(error.get()), "Empty alias for getting file info!");
    EXPECT_STREQ(error.get()->location, "DecompressManager::getFileInfo");
    m.getFileInfo(error.out(), &entry, "nothing.txt");
    EXPECT_EQ(error.code(), -7);
    EXPECT_EQ(message(error.get()), "Could not find alias for file info (nothing.txt)!");
}

// The installer files are searched first, each table from its last entry to its first.
TEST_F(OverlayTest, FindsTheInstallerFileFirstAndTheLaterEntryOfATable) {
    write("one.txt", "first");
    write("two.txt", "second");
    write("three.txt", "third");
    // Here "shared" stands in both tables, "twice" two times in the installer table and "late" two
    // times in the product table. The contents first, second and third show which entry answered.
    Packed p = pack("{\"installer_files\": [" + fileJson("shared", "one.txt") + ", " + fileJson("twice", "one.txt") +
                    ", " + fileJson("twice", "two.txt") + "], \"product_files\": [" + fileJson("shared", "three.txt") +
                    ", " + fileJson("late", "one.txt") + ", " + fileJson("late", "three.txt") + "]}");
    for (bool solid : {false, true}) {
        // The solid round packs the same lists again, since the search order must not depend on
        // how the product blob is stored.
        Packed q = solid ? pack("{\"installer_files\": [" + fileJson("shared", "one.txt") + ", " +
                                fileJson("twice", "one.txt") + ", " + fileJson("twice", "two.txt") +
                                "], \"product_files\": [" + fileJson("shared", "three.txt") + ", " +
                                fileJson("late", "one.txt") + ", " + fileJson("late", "three.txt") +
                                "], \"product_solid\": true}")
                         : p;
        Manager m;
        ASSERT_EQ(init(m, q.path.c_str(), 0, 3), "ok");
        EXPECT_EQ(take(m, "shared"), "first") << solid;
        EXPECT_EQ(take(m, "twice"), "second") << solid;
        EXPECT_EQ(take(m, "late"), "third") << solid;
    }
    // With only the product files loaded, their entry answers.
    Manager m;
    ASSERT_EQ(init(m, p.path.c_str(), 0, 1), "ok");
    EXPECT_EQ(take(m, "shared"), "third");
    // The alias "twice" exists in the installer table alone, which was not requested, so it is
    // unknown to this reader.
    EXPECT_EQ(take(m, "twice").substr(0, 9), "error -7:");
}

TEST_F(OverlayTest, FollowsDuplicatesToTheEntryThatHoldsTheContent) {
    write("a.txt", "content of a");
    write("a2.txt", "newer content of a");
    write("c.txt", "content of c");
    for (const char* solid : {"", ", \"product_solid\": true"}) {
        // The product table becomes a, b, c, chain2, chain1, a with indexes 0 to 5. chain2 leads
        // over chain1 and b to the name "a", and the search from the end meets index 5 first, so
        // the newer content wins. chain2 also names an entry that lies behind it, so links may run
        // in either direction.
        Packed p = pack(std::string("{\"product_files\": [") + fileJson("a", "a.txt") +
                        ", {\"alias\": \"b\", \"duplicate_of\": \"a\"}" + ", " + fileJson("c", "c.txt") +
                        ", {\"alias\": \"chain2\", \"duplicate_of\": \"chain1\"}" +
                        ", {\"alias\": \"chain1\", \"duplicate_of\": \"b\"}" + ", " + fileJson("a", "a2.txt") + "]" +
                        solid + "}");
        Manager m;
        ASSERT_EQ(init(m, p.path.c_str(), 0, 1), "ok");
        // The duplicate names "a", and the search for "a" starts again from the last entry.
        FileEntry entry;
        EXPECT_EQ(take(m, "b", &entry), "newer content of a") << solid;
        // The entry handed back is the one that holds the content, not the duplicate that was
        // asked for.
        EXPECT_STREQ(entry.header.alias, "a");
        EXPECT_FALSE(entry.header.isDuplicate());
        EXPECT_EQ(take(m, "chain2"), "newer content of a") << solid;
        EXPECT_EQ(take(m, "c"), "content of c") << solid;
        // getFileInfo follows the same links, here with no error chain given.
        m.getFileInfo(nullptr, &entry, "chain1");
        EXPECT_STREQ(entry.header.alias, "a");

        // Taken by its index, a duplicate is refused.
        ScopedErrorChain error;
        uint8_t* buffer = nullptr;
        int64_t size = 0;
        // Index 1 is the entry "b". Access by index skips the alias search that would follow the
        // link, so the duplicate itself arrives here and is refused.
        m.decompressFile(error.out(), m.productFiles(), 1, &size, &buffer, nullptr);
        EXPECT_EQ(error.code(), 1);
        EXPECT_EQ(message(error.get()), "Decompressed file is a duplicate. (flags: 2)");
    }
}

// A chain of duplicates that leads back to itself finds nothing, in a bounded number of steps;
// the next table is then asked.
TEST_F(OverlayTest, DuplicateCyclesFindNothing) {
    write("x.txt", "product x");
    // cycle-b also exists as a real product file. The installer table is asked first and ends in
    // the cycle, so the product table has to be reached for "product x" to come out.
    Packed p = pack("{" + kInstallerFiles + ", \"product_files\": [" + fileJson("cycle-b", "x.txt") +
                    "], \"damage\": [{\"kind\": \"duplicate-cycle\", \"blob\": \"installer\", \"aliases\": "
                    "[\"cycle-a\", \"cycle-b\", \"cycle-c\"]}, {\"kind\": \"duplicate-cycle\", \"blob\": "
                    "\"installer\", \"aliases\": [\"self\"]}]}");
    Manager m;
    ASSERT_EQ(init(m, p.path.c_str(), 0, 3), "ok");
    EXPECT_FALSE(m.hasAlias("cycle-a"));
    EXPECT_FALSE(m.hasAlias("self"));
    EXPECT_EQ(take(m, "cycle-a"), "error -7: Could not find requested alias in compressed binary (cycle-a)!");
    EXPECT_EQ(take(m, "self").substr(0, 9), "error -7:");
    EXPECT_EQ(take(m, "cycle-b"), "product x");
    // The sound entries of the damaged table remain reachable.
    EXPECT_EQ(take(m, "install.xml"), contents().installXml);
}

// A duplicate looks for its source only in its own table.
TEST_F(OverlayTest, ADuplicateLooksOnlyInItsOwnTable) {
    write("x.txt", "x");
    // The entry gets the source name splash.png and its flags are then set to 2, which turns it
    // into a duplicate of that name. splash.png exists in the installer table, so the alias would
    // be found if the link could leave the product table.
    Packed p = pack("{" + kInstallerFiles + ", \"product_files\": [{\"alias\": \"alias-of-image\", \"file\": "
                    "\"x.txt\", \"name\": \"splash.png\"}], \"damage\": [{\"kind\": \"field\", \"field\": "
                    "\"entry.flags\", \"alias\": \"alias-of-image\", \"value\": 2}]}");
    Manager m;
    ASSERT_EQ(init(m, p.path.c_str(), 0, 3), "ok");
    EXPECT_TRUE(m.hasAlias("splash.png"));
    EXPECT_FALSE(m.hasAlias("alias-of-image"));
}

// ---- Request and state bits

TEST_F(OverlayTest, LoadsWhatIsRequestedAndNotLoadedYet) {
    // Needs an overlay with an embedded installation, so that the three kinds of content can be
    // requested separately.
    Packed p = pack(overlay("\"installations\": [{\"alias\": \"sub\", \"payload\": {" + kInstallerFiles + "}}]"));
    Manager m;
    // A reader that has not been initialised has no state bit set.
    EXPECT_EQ(m.state(), 0u);
    ASSERT_EQ(init(m, p.path.c_str(), 0, Manager::kRequestInstallerFiles), "ok");
    // The header has a state bit of its own, set along with that of the table requested.
    EXPECT_EQ(m.state(), Manager::kStateHeaderRead | Manager::kStateInstallerFiles);
    EXPECT_EQ(take(m, "install.xml"), contents().installXml);
    EXPECT_EQ(take(m, "app.exe").substr(0, 9), "error -7:");
    EXPECT_FALSE(m.hasInstallation("sub"));

    // The null path continues on the stored file. The two tables still missing are added and the
    // state becomes 15, the sum of its four bits.
    ASSERT_EQ(init(m, nullptr, 0, Manager::kRequestProductFiles | Manager::kRequestInstallations), "ok");
    EXPECT_EQ(m.state(), 15u);
    EXPECT_EQ(take(m, "app.exe"), contents().app);
    EXPECT_TRUE(m.hasInstallation("sub"));
    EXPECT_EQ(m.getHeader().controlValues[0], 0x321f72abu);
    EXPECT_EQ(m.getHeader().installerCount, 2);
    EXPECT_EQ(m.getHeader().productCount, 4);
    EXPECT_EQ(m.getInstallationsHeader().count, 1);

    // Loaded blobs are not read again, and the reader keeps the file it loaded them from: a file
    // put in its place is not read until the reader starts over.
    std::string garbled = p.bytes;
    // Starts behind the 72-byte overlay header, so the header still passes and the blobs alone are
    // garbled. The reload below can then fail on an entry header, with -2, instead of on the
    // control values, with -3.
    for (size_t i = 72; i < garbled.size(); ++i) garbled[i] = static_cast<char>(garbled[i] ^ 0x5a);
    write("garbled.bin", garbled);
    // Renaming puts a different file under the path while the reader keeps the old one open.
    // Writing into the existing file would change the very bytes the reader still reads.
    ASSERT_EQ(std::rename((workspace_.path() + "/garbled.bin").c_str(), p.path.c_str()), 0);
    EXPECT_EQ(init(m, nullptr, 0, 7), "ok");
    EXPECT_EQ(take(m, "big.dat"), contents().big);
    // A path with an offset starts over and reads the header and the blobs again.
    EXPECT_EQ(init(m, p.path.c_str(), 0, 2), "error -2: Encountered invalid compressed file version!");
    // The new header was accepted before the blob failed, so its bit is set while the tables
    // loaded earlier are gone.
    EXPECT_EQ(m.state(), Manager::kStateHeaderRead);
}

// The entry counts of the header are hints: a count far above what the blob can hold costs
// no allocation of that size.
TEST_F(OverlayTest, TakesTheEntryCountsAsHintsOnly) {
    // One count is far too high and the other, 1, is below the four product files there are. Both
    // tables load in full, because the walk over the entry headers decides how many entries exist.
    Packed p = pack(overlay("\"installations\": [], \"damage\": [{\"kind\": \"field\", \"field\": "
                            "\"overlay.installer_count\", \"value\": \"max\"}, {\"kind\": \"field\", \"field\": "
                            "\"overlay.product_count\", \"value\": 1}]"));
    Manager m;
    ASSERT_EQ(init(m, p.path.c_str(), 0, 7), "ok");
    EXPECT_EQ(m.installerFiles().entries.count(), 2);
    // The count hint was the largest value its field can take, so a small capacity shows that the
    // hint is limited before it is used to reserve room.
    EXPECT_LE(m.installerFiles().entries.capacity(), 100);
    EXPECT_EQ(m.productFiles().entries.count(), 4);
    EXPECT_EQ(take(m, "splash.png"), contents().splash);
    EXPECT_EQ(take(m, "empty.txt"), "error 2: Decompressed file is empty. (size: 0)");
}

TEST_F(OverlayTest, NeedsAPathAndAnOffset) {
    Manager m;
    // Without an earlier call there is no path to fall back on; the offset -1 in the message is
    // the unset one.
    EXPECT_EQ(init(m, nullptr, 0, 2),
              "error -1: The decompression manager was not initialized properly! (offset: -1)");
    EXPECT_EQ(init(m, "", 0, 2), "error -1: The decompression manager was not initialized properly! (offset: -1)");
    Packed p = pack(overlay());
    // A path with a negative offset is not stored, so the reader is still as unprepared as before.
    EXPECT_EQ(init(m, p.path.c_str(), -1, 2),
              "error -1: The decompression manager was not initialized properly! (offset: -1)");

    std::string missing = workspace_.path() + "/missing.bin";
    ScopedErrorChain error;
    // Calls init directly, because the location and the cause are examined here and the helper
    // returns just the code and the message.
    m.init(error.out(), missing.c_str(), 0, 2);
    ASSERT_EQ(error.code(), -6);
    EXPECT_EQ(message(error.get()), "Failed reading input file: " + missing);
    EXPECT_STREQ(error.get()->location, "DecompressManager::init");
    EXPECT_NE(error.get()->cause, nullptr);

    // A later call without a path works on the stored one, which is only stored together with
    // a valid offset.
    EXPECT_EQ(init(m, p.path.c_str(), 0, 2), "ok");
    // The offset -5 keeps the missing path from being stored, so the call reads the product files
    // of the file opened by the line before and succeeds.
    EXPECT_EQ(init(m, missing.c_str(), -5, 1), "ok");
    EXPECT_EQ(take(m, "app.exe"), contents().app);
}

TEST_F(OverlayTest, ReadsAnOverlayAtItsOffset) {
    // The overlay begins 4096 bytes into the file, as it does when something else precedes it.
    // Reading at that offset works, while reading at 0 meets bytes that are not the control
    // values.
    Packed p = pack(overlay("\"binary_offset\": 4096, \"product_solid\": true"));
    Manager m;
    ASSERT_EQ(init(m, p.path.c_str(), 4096, 3), "ok");
    EXPECT_EQ(take(m, "readme.txt"), contents().readme);
    EXPECT_EQ(init(m, p.path.c_str(), 0, 3), "error -3: Binary header control values mismatch!");

    const long long size = static_cast<long long>(p.bytes.size());
    // Leaves 71 bytes, one less than the 72-byte header needs, so the offset is refused although
    // it lies inside the file.
    EXPECT_EQ(init(m, p.path.c_str(), size - 71, 3),
              "error -4: The supplied file offset " + std::to_string(size - 71) + " is bigger than the file size " +
                  std::to_string(size) + "!");
    // Adding a header size to INT64_MAX would overflow, so this checks that the comparison also
    // holds at the end of the range.
    EXPECT_EQ(init(m, p.path.c_str(), INT64_MAX, 3).substr(0, 10), "error -4: ");
}

TEST_F(OverlayTest, WithoutTheSizesFlagTakesTheProductFilesToTheEndOfTheFile) {
    // Sets the overlay's flags to 0. There are no installer files, so the product blob begins
    // right behind the header.
    Packed p = pack("{" + kProductFiles + ", \"damage\": [{\"kind\": \"field\", \"field\": \"overlay.flags\", "
                    "\"value\": 0}]}");
    Manager m;
    // Asking for installer files the flags do not announce is no error; nothing is loaded and
    // their state bit stays clear.
    ASSERT_EQ(init(m, p.path.c_str(), 0, 2), "ok");
    EXPECT_EQ(m.state(), Manager::kStateHeaderRead);
    ASSERT_EQ(init(m, nullptr, 0, 3), "ok");
    EXPECT_EQ(m.state(), Manager::kStateHeaderRead | Manager::kStateProductFiles);
    // With no size to go by, the product blob is whatever follows the 72 bytes of header up to the
    // end of the file.
    EXPECT_EQ(m.productFiles().blobSize, static_cast<int64_t>(p.bytes.size()) - 72);
    EXPECT_EQ(take(m, "big.dat"), contents().big);

    // Installer files are not loaded without the flag, so the product files stay where they
    // are read even when the installer-file size is set.
    Packed q = pack(overlay("\"damage\": [{\"kind\": \"field\", \"field\": \"overlay.flags\", \"value\": 0}]"));
    Manager n;
    ASSERT_EQ(init(n, q.path.c_str(), 0, 3), "ok");
    // Both tables were requested, yet the bit of the installer files stays clear, and their
    // aliases are unknown below.
    EXPECT_EQ(n.state(), Manager::kStateHeaderRead | Manager::kStateProductFiles);
    EXPECT_EQ(take(n, "app.exe"), contents().app);
    EXPECT_EQ(take(n, "install.xml").substr(0, 9), "error -7:");
}

TEST_F(OverlayTest, InstallationsAreOptional) {
    Manager none;
    Packed p = pack(overlay());
    // The request includes installations that this overlay lacks. That is accepted, and the state
    // ends at 7 instead of 15.
    ASSERT_EQ(init(none, p.path.c_str(), 0, 7), "ok");
    EXPECT_EQ(none.state(), 7u);
    EXPECT_FALSE(none.hasInstallation("sub"));

    Manager empty;
    // An empty list is different from none: the installations header is there with a count of 0,
    // so the state bit is set although the table has no entries.
    Packed q = pack(overlay("\"installations\": []"));
    ASSERT_EQ(init(empty, q.path.c_str(), 0, 4), "ok");
    EXPECT_EQ(empty.state(), Manager::kStateHeaderRead | Manager::kStateInstallations);
    EXPECT_EQ(empty.installations().entries.count(), 0);
    EXPECT_EQ(empty.installations().blobSize, 0);
    EXPECT_FALSE(empty.hasInstallation("sub"));
}

TEST_F(OverlayTest, ResetDropsTheBlobsButKeepsTheHeader) {
    Packed p = pack(overlay("\"product_solid\": true, \"installations\": [{\"alias\": \"sub\", \"payload\": {" +
                            kInstallerFiles + "}}]"));
    Manager m;
    ASSERT_EQ(init(m, p.path.c_str(), 0, 7), "ok");
    // Taken before the reset, to be compared with the count after the second load.
    int32_t productEntries = m.productFiles().entries.count();
    m.reset();
    EXPECT_EQ(m.state(), Manager::kStateHeaderRead);
    EXPECT_EQ(m.installerFiles().blob, nullptr);
    EXPECT_EQ(m.productFiles().blobSize, 0);
    EXPECT_EQ(m.installations().blobSize, 0);
    // The entries survive the reset, but without the blob they belong to they no longer answer a
    // lookup.
    EXPECT_FALSE(m.hasAlias("install.xml"));
    EXPECT_FALSE(m.hasInstallation("sub"));
    ScopedErrorChain error;
    int64_t payloadOffset = -1;
    int64_t size = 0;
    // The entry output may be null. The offset keeps its -1, which shows that a failed search
    // writes nothing.
    m.extractInstallationFile(error.out(), "sub", &payloadOffset, &size, nullptr);
    EXPECT_EQ(error.code(), -7);
    EXPECT_EQ(payloadOffset, -1);
    EXPECT_EQ(m.getHeader().productCount, 4);

    // The next load appends behind the kept entries, and the new ones answer.
    ASSERT_EQ(init(m, nullptr, 0, 7), "ok");
    // Four kept entries plus four new ones make 8. Searching from the last entry to the first
    // meets the new ones before the old.
    EXPECT_EQ(m.productFiles().entries.count(), 2 * productEntries);
    EXPECT_EQ(take(m, "big.dat"), contents().big);
    EXPECT_TRUE(m.hasInstallation("sub"));
}

// A load that fails leaves its state bit clear and touches nothing else.
TEST_F(OverlayTest, AFailedLoadLeavesTheOtherTablesAlone) {
    // The damage hits the third product entry, so two good headers have been walked before the
    // load fails. Neither of them may stay in the table.
    Packed p = pack(overlay("\"damage\": [{\"kind\": \"unknown-tag\", \"blob\": \"product\", \"index\": 2}]"));
    Manager m;
    ASSERT_EQ(init(m, p.path.c_str(), 0, 2), "ok");
    // The installer files were loaded by the call before, so this failure concerns the product
    // table alone.
    EXPECT_EQ(init(m, nullptr, 0, 1), "error -2: Encountered invalid compressed file version!");
    EXPECT_EQ(m.state(), Manager::kStateHeaderRead | Manager::kStateInstallerFiles);
    EXPECT_EQ(m.productFiles().entries.count(), 0);
    EXPECT_EQ(m.productFiles().blob, nullptr);
    EXPECT_EQ(take(m, "install.xml"), contents().installXml);
    EXPECT_FALSE(m.hasAlias("app.exe"));
}

// Entries kept from an earlier file never reach outside the blob now held, and a blob that is
// not solid is never copied as if it were.
TEST_F(OverlayTest, AReaderStartedOverOnAnotherFileStaysInsideItsBlob) {
    write("small.txt", "small");
    // The first file has a solid installer blob with two files; the second has a per-file blob
    // with one, far smaller. Only the solid flag and the entries could carry over wrongly between
    // them.
    Packed first = pack(overlay("\"installer_solid\": true"));
    Packed second = pack("{\"installer_files\": [" + fileJson("install.xml", "small.txt") + "]}");
    Manager m;
    ASSERT_EQ(init(m, first.path.c_str(), 0, 2), "ok");
    EXPECT_EQ(m.installerFiles().solid, 1);
    // A new path with an offset drops the blob but keeps the entries: install.xml and splash.png
    // of the first file stay at 0 and 1, and the new install.xml is appended at 2. The search from
    // the end therefore finds the new one.
    ASSERT_EQ(init(m, second.path.c_str(), 0, 2), "ok");
    EXPECT_EQ(m.installerFiles().solid, 0);
    EXPECT_EQ(take(m, "install.xml"), "small");
    // splash.png is only known from the first file; its place lies beyond the new blob.
    EXPECT_EQ(take(m, "splash.png"), "error -4: Invalid input parameters for file decompression (file index: 1).");
}

TEST_F(OverlayTest, RefusesBadIndexes) {
    Packed p = pack(overlay());
    Manager m;
    ASSERT_EQ(init(m, p.path.c_str(), 0, 2), "ok");
    // The installer table has the indexes 0 and 1, so these are one below, one past the end, and
    // far beyond.
    for (int32_t index : {-1, 2, 1000}) {
        ScopedErrorChain error;
        uint8_t* buffer = nullptr;
        int64_t size = 0;
        m.decompressFile(error.out(), m.installerFiles(), index, &size, &buffer, nullptr);
        EXPECT_EQ(error.code(), -4);
        EXPECT_EQ(message(error.get()),
                  "Invalid input parameters for file decompression (file index: " + std::to_string(index) + ").");
    }
    // A table without a blob.
    ScopedErrorChain error;
    uint8_t* buffer = nullptr;
    int64_t size = 0;
    // The product files were not requested, so the table has no blob, and even index 0 is out of
    // range.
    m.decompressFile(error.out(), m.productFiles(), 0, &size, &buffer, nullptr);
    EXPECT_EQ(error.code(), -4);
}

// ---- Embedded installations

TEST_F(OverlayTest, ReadsEmbeddedInstallationsFromTheirOwnOverlays) {
    write("first.xml", "<OstraGroupInstallation Name=\"First\"/>");
    write("second.xml", "<OstraGroupInstallation Name=\"Second\"/>");
    write("nested.xml", "<OstraGroupInstallation Name=\"Nested\"/>");
    // This description is used twice: as the payload of an installation inside "second", and as
    // that of a second record that is also called "first".
    std::string nested = "{\"installer_files\": [" + fileJson("install.xml", "nested.xml") + "]}";
    std::string first = "{\"installer_files\": [" + fileJson("install.xml", "first.xml") + "], " + kProductFiles + "}";
    std::string second = "{\"installer_files\": [" + fileJson("install.xml", "second.xml") +
                         "], \"product_files\": [" + fileJson("big.dat", "big.dat") +
                         "], \"product_solid\": {\"stripes\": 3}, \"installations\": [{\"alias\": \"nested\", "
                         "\"payload\": " + nested + "}]}";
    // Three levels arise: the parent at 1000, its installations, and one more inside "second". The
    // lead of 1000 bytes makes a mix-up of offsets within the overlay and offsets within the file
    // show.
    Packed p = pack(overlay("\"binary_offset\": 1000, \"installations\": [{\"alias\": \"first\", \"payload\": " +
                            first + "}, {\"alias\": \"second\", \"name\": \"second.exe\", \"payload\": " + second +
                            "}, {\"alias\": \"first\", \"payload\": " + nested + "}]"));
    Manager parent;
    ASSERT_EQ(init(parent, p.path.c_str(), 1000, 2), "ok");
    // Request 5 is 1 and 4, the product files and the installations; the null path keeps the
    // offset 1000 from the call before.
    ASSERT_EQ(init(parent, nullptr, 0, 5), "ok");
    EXPECT_TRUE(parent.hasInstallation("first"));
    EXPECT_TRUE(parent.hasInstallation("second"));
    // The nested installation is known to the reader of "second", not to the parent, since a table
    // lists the records of its own blob.
    EXPECT_FALSE(parent.hasInstallation("nested"));
    EXPECT_FALSE(parent.hasInstallation(""));
    EXPECT_FALSE(parent.hasInstallation(nullptr));
    EXPECT_EQ(parent.installations().entries.count(), 3);
    EXPECT_EQ(parent.installations().blobSize, parent.getInstallationsHeader().blobSize);
    // Where the packer put each payload in the file.
    const std::vector<int64_t> placed = layoutValues(p.layout, "payload_offset");

    struct Embedded {
        const char* alias;
        const char* description;
    } embedded[] = {{"first", "<OstraGroupInstallation Name=\"First\"/>"},
                    {"second", "<OstraGroupInstallation Name=\"Second\"/>"}};
    for (const Embedded& e : embedded) {
        ScopedErrorChain error;
        int64_t offset = 0;
        int64_t size = 0;
        InstallationEntry entry;
        parent.extractInstallationFile(error.out(), e.alias, &offset, &size, &entry);
        ASSERT_FALSE(error) << message(error.get());
        // The result is an offset in the file: the overlay's start, the installations header's
        // place in it, that header's 44 bytes, and the payload's position in the blob behind it.
        // The position already includes the 568-byte record in front of the payload.
        EXPECT_EQ(offset, 1000 + parent.getHeader().installationsOffset + 44 + entry.position);
        // Compares with the packer's own figure, so a wrong base in the sum above cannot pass by
        // being repeated in the reader.
        EXPECT_NE(std::find(placed.begin(), placed.end(), offset), placed.end()) << offset;
        ASSERT_LE(offset + size, static_cast<int64_t>(p.bytes.size()));
        EXPECT_EQ(size, entry.record.payloadSize);
        // The payload is an overlay of its own: it begins with the control values.
        EXPECT_EQ(p.bytes.substr(static_cast<size_t>(offset), 4), std::string("\xab\x72\x1f\x32", 4));
        EXPECT_STREQ(entry.record.alias, e.alias);

        // The first of the two records aliased "first" wins.
        Manager child;
        // The payload is opened in place, with the same path and the new offset; nothing has to be
        // copied out first.
        ASSERT_EQ(init(child, p.path.c_str(), offset, 2), "ok") << e.alias;
        EXPECT_EQ(take(child, "install.xml"), e.description);
        ASSERT_EQ(init(child, nullptr, 0, 5), "ok") << e.alias;
        EXPECT_EQ(take(child, "big.dat"), contents().big);
    }
    EXPECT_STREQ(parent.installations().entries[1].record.name, "second.exe");

    // The second installation carries one of its own.
    ScopedErrorChain error;
    int64_t secondOffset = 0;
    int64_t size = 0;
    InstallationEntry entry;
    parent.extractInstallationFile(error.out(), "second", &secondOffset, &size, &entry);
    Manager second_;
    ASSERT_EQ(init(second_, p.path.c_str(), secondOffset, 7), "ok");
    EXPECT_EQ(second_.productFiles().solid, 1);
    int64_t nestedOffset = 0;
    second_.extractInstallationFile(error.out(), "nested", &nestedOffset, &size, &entry);
    ASSERT_FALSE(error) << message(error.get());
    // Offsets add up from level to level: the base is now the offset at which "second" itself was
    // opened.
    EXPECT_EQ(nestedOffset, secondOffset + second_.getHeader().installationsOffset + 44 + entry.position);
    EXPECT_NE(std::find(placed.begin(), placed.end(), nestedOffset), placed.end()) << nestedOffset;
    Manager nestedReader;
    ASSERT_EQ(init(nestedReader, p.path.c_str(), nestedOffset, 2), "ok");
    EXPECT_EQ(take(nestedReader, "install.xml"), "<OstraGroupInstallation Name=\"Nested\"/>");

    // A failed call leaves what it was given alone.
    int64_t untouched = -1;
    // The marker -1 has to survive both failing calls, the one with the empty alias and the one
    // with an alias the parent does not know.
    parent.extractInstallationFile(error.out(), "", &untouched, &size, &entry);
    EXPECT_EQ(error.code(), 2);
    EXPECT_EQ(message(error.get()), "Empty alias for extracting file!");
    parent.extractInstallationFile(error.out(), "nested", &untouched, &size, &entry);
    EXPECT_EQ(untouched, -1);
    EXPECT_EQ(error.code(), -7);
    EXPECT_EQ(message(error.get()), "Could not find requested installation alias (nested)!");
    EXPECT_STREQ(error.get()->location, "DecompressManager::extractInstallationFile");
}

// ---- Damaged payloads

struct Damage {
    // Also becomes the test's name through damageName. Two rows whose texts share the same letters
    // and digits would clash, and gtest refuses duplicate names.
    const char* what;
    std::string extra;  // keys added to the usual overlay
    // Chooses what init loads, so that the damaged part is reached and no earlier table gets in
    // the way.
    uint32_t request;
    int32_t code;
    std::string message;  // the newest record's message, or its beginning when it ends in "..."
    // The location that the newest record names; it tells apart failures that share a code and a
    // message.
    const char* location;
};

// gtest finds this overload through the namespace of Damage and prints the name in place of the
// raw bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.what;
}

// Ends in a comma so that a damage can follow directly. The four stripes have the indexes 0 to 3,
// so a damage to stripe 3 hits the last one.
const std::string kSolid = "\"product_solid\": {\"stripes\": 4}, ";
// Built from kInstallerFiles while the program starts, so it must stay below that constant: within
// a file such strings are initialised in the order they stand. It also ends in a comma.
const std::string kInstallations =
    "\"installations\": [{\"alias\": \"sub\", \"payload\": {" + kInstallerFiles + "}}], ";

std::string damage(const std::string& json) {
    return "\"damage\": [" + json + "]";
}

// The value goes into the JSON as a quoted string, whether it is decimal, hexadecimal or a word
// such as "max". The target is raw JSON that selects the entry, stripe or record, and it is left
// out for fields of a header that exists once.
std::string field(const std::string& name, const std::string& value, const std::string& target = "") {
    return damage("{\"kind\": \"field\", \"field\": \"" + name + "\", \"value\": \"" + value + "\"" +
                  (target.empty() ? "" : ", " + target) + "}");
}

// The locations are compared letter by letter, so renaming a reporting function means changing the
// matching constant here.
const char* const kInit = "DecompressManager::init";
const char* const kBlob = "DecompressHelpers::decompressBlob";
const char* const kHeaders = "DecompressHelpers::readCompressHeaders";
const char* const kInstall = "DecompressManager::extractInstallations";
const char* const kStriped = "StripedSolidDecompressor::stripedDecompressData";

// A row carries a single damage, so its error can be traced to that one change. The negative
// installer size is met with request 1, because the product blob's place is found by adding that
// size to the 72 bytes of the header.
std::vector<Damage> damages() {
    // Several checks share this message: unknown tags as well as bad fields of a solid blob's
    // header. Code and message alone do not tell which of them failed.
    const char* badVersion = "Encountered invalid compressed file version!";
    return {
        {"first control value", damage(R"({"kind": "overlay-magic"})"), 2, -3, "Binary header control values mismatch!", kInit},
        {"third control value", damage(R"({"kind": "overlay-magic", "which": 2, "value": "0x6bdaf313"})"), 2, -3,
         "Binary header control values mismatch!", kInit},
        {"cut end header, installer files", damage(R"({"kind": "cut-end-header", "blob": "installer"})"), 2, -4,
         "Buffer overflow (size: ...", kHeaders},
        {"cut end header, product files", damage(R"({"kind": "cut-end-header", "blob": "product", "keep": 615})"), 1,
         -4, "Buffer overflow (size: ...", kHeaders},
        {"unknown tag", damage(R"({"kind": "unknown-tag", "blob": "installer"})"), 2, -2, badVersion, kHeaders},
        {"unknown tag in a solid blob", kSolid + damage(R"({"kind": "unknown-tag", "alias": "readme.txt"})"), 1, -2,
         badVersion, kHeaders},
        {"alias without NUL", damage(R"({"kind": "alias-no-nul", "alias": "install.xml"})"), 2, -2,
         "Unterminated name in compressed file header (offset: 0)!", kHeaders},
        {"source name without NUL", kSolid + damage(R"({"kind": "alias-no-nul", "alias": "app.exe", "field": "name"})"),
         1, -2, "Unterminated name in compressed file header (offset: 0)!", kHeaders},
        {"solid name", kSolid + damage(R"({"kind": "solid-name"})"), 1, -2, badVersion, kHeaders},
        {"solid version", kSolid + damage(R"({"kind": "solid-version"})"), 1, -2, badVersion, kHeaders},
        {"solid magic", kSolid + damage(R"({"kind": "solid-magic"})"), 1, -2, badVersion, kHeaders},
        {"257 stripes", kSolid + damage(R"({"kind": "solid-stripes", "count": 257})"), 1, -2, badVersion, kHeaders},
        {"0 stripes", kSolid + damage(R"({"kind": "solid-stripes", "count": 0})"), 1, -2, badVersion, kHeaders},
        {"stripe count field 0", kSolid + field("solid.count", "0"), 1, -2, badVersion, kHeaders},
        {"uncompressed ranges overlap", kSolid + damage(R"({"kind": "stripes-overlap", "stripes": [1, 2]})"), 1, -24,
         "Overlapping offset/size ranges (corrupted header - 1 2)", kStriped},
        {"compressed ranges overlap",
         kSolid + damage(R"({"kind": "stripes-overlap", "range": "compressed", "bytes": 5})"), 1, -24,
         "Overlapping offset/size ranges (corrupted header - 0 1)", kStriped},
        {"gap between stripes", kSolid + damage(R"({"kind": "stripes-gap"})"), 1, -25, "Accounted size ...", kStriped},
        {"short stripe", kSolid + damage(R"({"kind": "short-stripe", "stripe": 2})"), 1, -29,
         "Decompressor (chunk 2) : Uncompressing data failed ...", kStriped},
        {"long stripe", kSolid + damage(R"({"kind": "short-stripe", "bytes": -3})"), 1, -29,
         "Decompressor (chunk 0) : Uncompressing data failed ...", kStriped},
        {"corrupt stripe", kSolid + damage(R"({"kind": "corrupt-stripe", "stripe": 1})"), 1, -29,
         "Decompressor (chunk 1) : Uncompressing data failed ...", kStriped},
        {"cut archive", kSolid + damage(R"({"kind": "cut-archive", "bytes": 10})"), 1, -28,
         "Decompressor (chunk 3): Reading compressed data failed ...", kStriped},
        {"stripe announces 4 GiB", kSolid + field("stripe.uncompressed_size", "0xFFFFFFFF", "\"stripe\": 3"), 1, -31,
         "Stripe announces more data than its stream can hold (corrupted header - 3: ...", kStriped},
        {"stripe stream beyond the archive", kSolid + field("stripe.compressed_offset", "0x10000000", "\"stripe\": 3"),
         1, -27, "Decompressor (chunk 3): Seeking compressed offset failed ...", kStriped},
        {"stripe stream of huge size", kSolid + field("stripe.compressed_size", "max", "\"stripe\": 0"), 1, -30,
         "Stripe offset/size out of range ...", kStriped},
        {"negative uncompressed offset", kSolid + field("stripe.uncompressed_offset", "-1", "\"stripe\": 0"), 1, -23,
         "Uncompressed offset is negative (corrupted header - 0)", kStriped},
        {"records past the blob", kInstallations + damage(R"({"kind": "records-past-blob"})"), 4, -3,
         "Unexpected end of data in installations blob", kInstall},
        {"installation alias without NUL", kInstallations + damage(R"({"kind": "installation-alias-no-nul", "alias": "sub"})"),
         4, -3, "Unterminated alias of embedded installation (record 0)!", kInstall},
        {"stored size -1", field("entry.stored_size", "-1", "\"blob\": \"installer\", \"index\": 0"), 2, -4,
         "Invalid file sizes in compressed file header (offset: 0, stored: -1, ...", kHeaders},
        {"stored size -616 (back to its own header)", field("entry.stored_size", "-616", "\"alias\": \"splash.png\""),
         2, -4, "Invalid file sizes in compressed file header ...", kHeaders},
        {"stored size max", field("entry.stored_size", "max", "\"alias\": \"readme.txt\""), 1, -4,
         "Invalid file sizes in compressed file header ...", kHeaders},
        {"stored size past the blob", field("entry.stored_size", "0x10000000000", "\"alias\": \"app.exe\""), 1, -4,
         "Invalid file sizes in compressed file header (offset: 0, stored: 1099511627776, ...", kHeaders},
        {"stored size min in a solid blob", kSolid + field("entry.stored_size", "min", "\"alias\": \"big.dat\""), 1,
         -4, "Invalid file sizes in compressed file header ...", kHeaders},
        {"uncompressed size -1", field("entry.uncompressed_size", "-1", "\"alias\": \"install.xml\""), 2, -4,
         "Invalid file sizes in compressed file header ...", kHeaders},
        {"product blob past the end", field("overlay.product_size", "0x10000000000"), 1, -3,
         "Data blob runs past the end of the input (size: 1099511627776, ...", kBlob},
        {"installer blob past the end", field("overlay.installer_size", "0x7fffffff"), 2, -3,
         "Data blob runs past the end of the input (size: 2147483647, ...", kBlob},
        {"negative installer-blob size", field("overlay.installer_size", "-5"), 1, -3,
         "Invalid installer-file blob size in binary header (-5)!", kInit},
        {"installer count 0", field("overlay.installer_count", "0"), 2, 2,
         "Invalid size specification for data blob reading (cs: ...", kBlob},
        {"product count 0", field("overlay.product_count", "0"), 1, 2,
         "Invalid size specification for data blob reading (cs: ...", kBlob},
        {"product count -1", field("overlay.product_count", "-1"), 1, 2,
         "Invalid size specification for data blob reading (cs: ...", kBlob},
        {"installations header past the end", kInstallations + field("overlay.installations_offset", "max"), 4, -4,
         "The supplied installations header offset 9223372036854775807 is bigger than the file size ...", kInit},
        {"installations count -1", kInstallations + field("installations.count", "-1"), 4, -3,
         "Invalid count of embedded installations (-1)!", kInstall},
        {"installations count max", kInstallations + field("installations.count", "max"), 4, -3,
         "Unexpected end of data in installations blob", kInstall},
        {"installations blob size -1", kInstallations + field("installations.size", "-1"), 4, -3,
         "Unexpected end of data in installations blob", kInstall},
        {"installations blob past the end", kInstallations + field("installations.size", "0x10000000000"), 4, -3,
         "Installations blob runs past the end of the input (size: 1099511627776, ...", kInstall},
        {"installations blob cut short", kInstallations + field("installations.size", "600"), 4, -3,
         "Embedded installation runs past the end of the installations blob (record 0, size: ...", kInstall},
        {"payload size -568", kInstallations + field("record.payload_size", "-568", "\"alias\": \"sub\""), 4, -3,
         "Embedded installation runs past the end of the installations blob (record 0, size: -568)!", kInstall},
        {"payload size -1", kInstallations + field("record.payload_size", "-1", "\"index\": 0"), 4, -3,
         "Embedded installation runs past the end of the installations blob (record 0, size: -1)!", kInstall},
        {"payload size max", kInstallations + field("record.payload_size", "max", "\"index\": 0"), 4, -3,
         "Embedded installation runs past the end of the installations blob ...", kInstall},
    };
}

// One test per damage, so that the packer runs for them side by side.
class OverlayDamageTest : public OverlayTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(OverlayDamageTest, EndsInItsError) {
    const Damage& d = GetParam();
    Packed p = pack(overlay(d.extra));
    // pack reports a refusal without ending the test, so an empty path has to stop it here before
    // it is read as a reader's error.
    ASSERT_FALSE(p.path.empty());
    Manager m;
    ScopedErrorChain error;
    m.init(error.out(), p.path.c_str(), 0, d.request);
    ASSERT_TRUE(error) << "no error";
    EXPECT_EQ(error.code(), d.code);
    std::string text = message(error.get());
    // A text that ends in three dots is compared up to them, which leaves out figures that depend
    // on the packed sizes. The test for more than three characters keeps the subtraction from
    // wrapping.
    if (d.message.size() > 3 && d.message.compare(d.message.size() - 3, 3, "...") == 0) {
        EXPECT_EQ(text.substr(0, d.message.size() - 3), d.message.substr(0, d.message.size() - 3)) << text;
    } else {
        EXPECT_EQ(text, d.message);
    }
    EXPECT_STREQ(error.get()->location, d.location);
    // Nothing of the failed load stays behind, also for a caller that wants no report.
    Manager unreported;
    // Loads the same payload without an error chain. With nobody to tell, the reader still has to
    // notice the failure and clean up.
    unreported.init(nullptr, p.path.c_str(), 0, d.request);
    for (const Manager* each : {&m, &unreported}) {
        // The header bit is masked out because it depends on the damage: a bad control value fails
        // before the header is accepted, other damages later.
        EXPECT_EQ(each->state() & ~Manager::kStateHeaderRead, 0u);
        // Counts cannot be negative, so a sum of 0 means that the three tables are empty.
        EXPECT_EQ(each->installerFiles().entries.count() + each->productFiles().entries.count() +
                      each->installations().entries.count(),
                  0);
        EXPECT_EQ(each->installerFiles().blob, nullptr);
        EXPECT_EQ(each->productFiles().blob, nullptr);
    }
}

template <typename Case>
std::string damageName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    bool upper = true;
    // Drops what gtest does not allow in a name and capitalises the letter that follows a gap:
    // "stored size -1" becomes StoredSize1 and "257 stripes" becomes 257Stripes. The casts to
    // unsigned char matter because isalnum and toupper are undefined for negative values.
    for (const char* c = info.param.what; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

// The full name of a test joins these parts, for example
// Packer/OverlayDamageTest.EndsInItsError/257Stripes, and can be used to run a single damage.
INSTANTIATE_TEST_SUITE_P(Packer, OverlayDamageTest, ::testing::ValuesIn(damages()), damageName<Damage>);

TEST_F(OverlayTest, ReportsTheExactPlaceOfACutEndHeader) {
    Packed p = pack(overlay(damage(R"({"kind": "cut-end-header", "blob": "installer", "keep": 10})")));
    // The first end_header in the map is that of the installer blob. Its offset counts from the
    // start of the blob, as do both figures of the message: 10 bytes kept put the blob's size at
    // the offset plus 10.
    int64_t end = layoutValues(p.layout, "end_header").at(0);
    Manager m;
    EXPECT_EQ(init(m, p.path.c_str(), 0, 2), "error -4: Buffer overflow (size: " + std::to_string(end + 10) +
                                                 ", offset: " + std::to_string(end) + ")!");
}

// Sizes that load but cannot be what a file holds: refused when the file is asked for, before
// its buffer is allocated.
TEST_F(OverlayTest, RefusesRecordedSizesTheStoredBytesCannotHold) {
    const long long readme = static_cast<long long>(contents().readme.size());
    // The field becomes 0x10000000000, that is 1099511627776 bytes. The load accepts it, as it
    // checks stored sizes against the blob but not what they could inflate to.
    Packed p = pack(overlay(field("entry.uncompressed_size", "0x10000000000", "\"alias\": \"app.exe\"")));
    Manager m;
    ASSERT_EQ(init(m, p.path.c_str(), 0, 1), "ok");
    // Index 2 in the map is app.exe, behind the two installer files; in its own table, as in the
    // message, it is index 0.
    std::string stored = std::to_string(layoutValues(p.layout, "stored_size").at(2));
    EXPECT_EQ(take(m, "app.exe"),
              "error -4: Recorded file size 1099511627776 does not fit the " + stored + " stored bytes (file index: 0).");
    EXPECT_EQ(take(m, "readme.txt"), contents().readme);

    // In a solid archive the stored bytes are the content itself, so a recorded size one byte
    // above the 2390 of readme.txt is already too much.
    Packed s = pack(overlay(kSolid + field("entry.uncompressed_size", std::to_string(readme + 1),
                                           "\"alias\": \"readme.txt\"")));
    Manager n;
    ASSERT_EQ(init(n, s.path.c_str(), 0, 1), "ok");
    EXPECT_EQ(take(n, "readme.txt"), "error -4: Recorded file size " + std::to_string(readme + 1) + " does not fit the " +
                                         std::to_string(readme) + " stored bytes (file index: 1).");
    EXPECT_EQ(take(n, "big.dat"), contents().big);
}

// A per-file entry may inflate to up to 1024 bytes more than it records.
TEST_F(OverlayTest, InflatesUpTo1024BytesBeyondTheRecordedSize) {
    const long long readme = static_cast<long long>(contents().readme.size());
    // readme.txt has 2390 bytes. Recorded as 1366, it gets room for 1366 + 1024 = 2390, exactly
    // enough, and the result has its true length, not the recorded one.
    Packed p = pack(overlay(field("entry.uncompressed_size", std::to_string(readme - 1024), "\"alias\": \"readme.txt\"")));
    Manager m;
    ASSERT_EQ(init(m, p.path.c_str(), 0, 1), "ok");
    EXPECT_EQ(take(m, "readme.txt"), contents().readme);

    // One byte less recorded leaves room for 2389 of the 2390 bytes, and the inflation fails.
    Packed q = pack(overlay(field("entry.uncompressed_size", std::to_string(readme - 1025), "\"alias\": \"readme.txt\"")));
    Manager n;
    ASSERT_EQ(init(n, q.path.c_str(), 0, 1), "ok");
    ScopedErrorChain error;
    uint8_t* buffer = nullptr;
    int64_t size = 0;
    n.decompressFile(error.out(), "readme.txt", &size, &buffer, nullptr);
    ASSERT_EQ(error.code(), -1);
    EXPECT_EQ(message(error.get()), "ZLib decompression error.");
    EXPECT_STREQ(error.get()->location, "DecompressManager::decompressFile");
    ASSERT_NE(error.get()->cause, nullptr);
    // The code -5 is zlib's Z_BUF_ERROR, the output running out of room; the outer record replaces
    // it with -1 and keeps it as the cause.
    EXPECT_EQ(error.get()->cause->code, -5);
    EXPECT_STREQ(error.get()->cause->message, "Encountered error in zlib decompression!");
}

// ---- Damaged streams of per-file entries

// Where an entry's stream lies in a packed payload: behind the header whose source-name field
// (at +40, the alias by default) is the first place the name occurs.
struct StreamPlace {
    // Offset in the payload's bytes of the first stored byte, 616 behind the start of the entry's
    // header.
    size_t stream = 0;
    int64_t stored = 0;
};

StreamPlace streamOf(const std::string& bytes, const std::string& name) {
    // The NUL in the search text keeps a name from matching the beginning of a longer one. If the
    // name is missing, the offset becomes huge and the at below throws instead of reading outside
    // the string.
    size_t header = bytes.find(name + '\0') - 40;
    int64_t stored = 0;
    // The stored size is a little-endian number of 8 bytes at +12, so the loop begins with the
    // highest byte and shifts the rest in.
    for (int i = 7; i >= 0; --i) stored = stored << 8 | static_cast<uint8_t>(bytes.at(header + 12 + i));
    return {header + 616, stored};
}

using StreamEdit = std::function<void(std::string&, StreamPlace)>;

// Flips bits of the byte at that offset of the entry's stream (npos: its last byte).
StreamEdit flipStreamByte(size_t at, char bits) {
    return [at, bits](std::string& b, StreamPlace p) {
        // The last stored byte belongs to the Adler-32 checksum that closes a zlib stream, so npos
        // damages the checksum and leaves the compressed data intact.
        size_t where = at == std::string::npos ? p.stream + static_cast<size_t>(p.stored) - 1 : p.stream + at;
        b[where] = static_cast<char>(b[where] ^ bits);
    };
}

// Puts the start of a stream of growth times the stored bytes' worth of data in place of the
// entry's stream: the stored bytes end before the stream does.
StreamEdit cutStream(size_t growth) {
    return [growth](std::string& b, StreamPlace p) {
        // Random data hardly compresses, so its stream is about growth times as long as the room
        // it is cut to. What remains begins well and simply stops.
        std::string longer = pseudoRandom(static_cast<size_t>(p.stored) * growth, 5);
        uLongf length = compressBound(static_cast<uLong>(longer.size()));
        std::string stream(length, '\0');
        // On success compress2 sets length to the bytes it wrote. The string keeps its larger
        // size, which does no harm, as just its beginning is used.
        ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(&stream[0]), &length,
                            reinterpret_cast<const Bytef*>(longer.data()), static_cast<uLong>(longer.size()), 6),
                  Z_OK);
        // Replaces exactly as many bytes as it inserts, so the entries and the blobs behind this
        // one keep their places and the recorded sizes remain valid.
        b.replace(p.stream, static_cast<size_t>(p.stored), stream, 0, static_cast<size_t>(p.stored));
    };
}

// ---- Files read from the payload file when they are asked for

// A solid archive is expanded a stripe at a time from the file, each stripe's stream found by
// its own offset: files that span stripes, and an empty file between them, come out whole.
TEST_F(OverlayTest, TakesFilesThatSpanStripesOutOfAnArchiveReadFromTheFile) {
    const Contents& c = contents();
    struct Layout {
        // The value of product_solid. The first layout gives the stripes in reverse order, so a
        // reader that took their streams one after another would mix up the content.
        const char* solid;
        bool spans;  // big.dat lies in more than one stripe
    } layouts[] = {{"{\"stripes\": 7, \"order\": [6, 5, 4, 3, 2, 1, 0]}", true},
                   {"{\"stripe_size\": 1000}", true},
                   {"{\"stripes\": 1}", false}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.solid);
        Packed p = pack(overlay(std::string("\"product_solid\": ") + l.solid));
        Manager m;
        ASSERT_EQ(init(m, p.path.c_str(), 0, 3), "ok");
        ASSERT_EQ(m.productFiles().solid, 1);
        FileEntry entry{};
        m.getFileInfo(nullptr, &entry, "big.dat");
        // An entry's position is that of its header within the archive, so the content starts 616
        // bytes later.
        const int64_t first = entry.position + 616;
        int32_t starts = 0;
        for (int64_t offset : layoutValues(p.layout, "uncompressed_offset")) {
            // Counts the stripes that begin strictly inside big.dat. One such start means the file
            // lies in at least two stripes; with stripes of 1000 bytes its 197930 bytes give well
            // over a hundred, and with a single stripe, which begins at 0, none.
            starts += offset > first && offset < first + entry.header.uncompressedSize ? 1 : 0;
        }
        EXPECT_EQ(starts > 0, l.spans) << starts;

        EXPECT_EQ(take(m, "big.dat"), c.big);
        EXPECT_EQ(take(m, "empty.txt"), "error 2: Decompressed file is empty. (size: 0)");
        EXPECT_EQ(take(m, "readme.txt"), c.readme);
        EXPECT_EQ(take(m, "app.exe"), c.app);
        EXPECT_EQ(take(m, "install.xml"), c.installXml);
    }
}

// The file's bytes as they are when a file is asked for: cut or changed under the reader, they
// give the errors of the bytes that are there; a cut file is refused at the load as before.
TEST_F(OverlayTest, AFileCutOrChangedUnderTheReaderGivesTheErrorOfItsBytes) {
    const Contents& c = contents();
    for (bool solid : {false, true}) {
        SCOPED_TRACE(solid ? "solid" : "per file");
        Packed p = pack(overlay(solid ? "\"product_solid\": {\"stripes\": 3}" : ""));
        // The product blob follows the 72-byte header and the installer blob, and here it runs to
        // the end of the file.
        const int64_t productAt = 72 + layoutValues(p.layout, "installer_size").at(0);
        const int64_t productSize = static_cast<int64_t>(p.bytes.size()) - productAt;

        // Cut before the load: the blob runs past the end of the file.
        for (int64_t keep : {int64_t{10}, productSize / 2, productSize - 1}) {
            // Keeps 10 bytes, half, or all but one byte of the product blob and places the result
            // as a new file, so that the whole payload remains for the next round.
            const std::string cut = place(p.bytes.substr(0, static_cast<size_t>(productAt + keep)));
            Manager m;
            EXPECT_EQ(init(m, cut.c_str(), 0, 3),
                      "error -3: Data blob runs past the end of the input (size: " + std::to_string(productSize) +
                          ", available: " + std::to_string(keep) + ")!");
            // The installer blob lies in front and was loaded first, so its files stay available
            // although init reported an error.
            EXPECT_EQ(take(m, "install.xml"), c.installXml);
        }
        // A solid archive is expanded while it is loaded, so later changes to the file would not
        // show in it. The rest concerns per-file blobs, whose stored bytes are read when a file is
        // asked for.
        if (solid) continue;

        // Cut and changed after the load: the file is read where it stands now.
        const StreamPlace at = streamOf(p.bytes, "big.dat");
        Manager m;
        ASSERT_EQ(init(m, p.path.c_str(), 0, 3), "ok");
        std::string changed = p.bytes;
        // Changes one bit in the middle of the stream of big.dat and leaves its size and its
        // neighbours as they are.
        changed[at.stream + static_cast<size_t>(at.stored) / 2] ^= 0x10;
        // Writes into the file the reader has open, in contrast to the rename in
        // LoadsWhatIsRequestedAndNotLoadedYet, so the reader meets the new bytes. The substr turns
        // the full path back into a name inside the workspace.
        workspace_.writeFile(p.path.substr(workspace_.path().size() + 1), changed);
        EXPECT_EQ(take(m, "big.dat"), "error -1: ZLib decompression error.");
        EXPECT_EQ(take(m, "readme.txt"), c.readme);

        // Ends the file 10 bytes into the stored stream, which is the 10 that the cause below
        // reports.
        workspace_.writeFile(p.path.substr(workspace_.path().size() + 1), p.bytes.substr(0, at.stream + 10));
        ScopedErrorChain error;
        uint8_t* buffer = nullptr;
        int64_t size = 0;
        m.decompressFile(error.out(), "big.dat", &size, &buffer, nullptr);
        ASSERT_EQ(error.code(), -3);
        EXPECT_EQ(message(error.get()), "Error in stream reading: -1");
        EXPECT_STREQ(error.get()->location, "DecompressManager::decompressFile");
        EXPECT_EQ(message(error.get()->cause),
                  "The data stream ended after 10 of " + std::to_string(at.stored) + " bytes");
        EXPECT_EQ(buffer, nullptr);
        // The installer files lie in front of the cut and can still be read.
        EXPECT_EQ(take(m, "install.xml"), c.installXml);
    }
}

// A per-file blob is not held: each file's stored bytes are read into one block, which grows to
// the largest of them and goes with the reset.
TEST_F(OverlayTest, HoldsNoMoreThanTheLargestStoredFile) {
    Packed p = pack(overlay());
    Manager m;
    ASSERT_EQ(init(m, p.path.c_str(), 0, 3), "ok");
    EXPECT_EQ(m.productFiles().blob, nullptr);
    EXPECT_EQ(m.installerFiles().blob, nullptr);
    // Loading reads the entry headers without allocating the block for stored bytes; the first
    // file taken does that.
    EXPECT_EQ(m.storedBlockSize(), 0);
    int64_t largest = 0;
    for (int64_t stored : layoutValues(p.layout, "stored_size")) largest = std::max(largest, stored);
    // The largest stored file is the image, whose 5000 random bytes do not shrink, and not
    // big.dat, which is larger but deflates well.
    ASSERT_EQ(largest, streamOf(p.bytes, "splash.png").stored);

    EXPECT_EQ(take(m, "readme.txt"), contents().readme);
    EXPECT_EQ(m.storedBlockSize(), streamOf(p.bytes, "readme.txt").stored);
    EXPECT_EQ(take(m, "empty.txt"), "error 2: Decompressed file is empty. (size: 0)");
    for (const char* alias : {"big.dat", "app.exe", "install.xml", "splash.png", "readme.txt"}) {
        // rfind with position 0 compares just the beginning of the text, so this means that the
        // answer is no error.
        EXPECT_NE(take(m, alias).rfind("error", 0), 0u) << alias;
    }
    // The last file taken was the small readme.txt, so the block is kept at the size of the
    // largest and does not shrink.
    EXPECT_EQ(m.storedBlockSize(), largest);
    m.reset();
    EXPECT_EQ(m.storedBlockSize(), 0);
}

// A file stored in more bytes than are read whole is inflated by zlib as it is read, a piece at
// a time: its answers are those of zlib's uncompress over the whole stored stream, whatever is
// wrong with it, and only a piece of it is held.
TEST_F(OverlayTest, InflatesALargeStoredFileAsItIsReadWithTheAnswersOfZlib) {
    // Random bytes do not shrink, so one and a half times the limit is stored in more than the
    // limit. The stream then takes two reads: a full piece and a shorter one.
    const std::string large = pseudoRandom(static_cast<size_t>(Manager::kWholeStoredSize) * 3 / 2, 7);
    write("large.bin", large);
    const long long size = static_cast<long long>(large.size());
    const auto withLarge = [](const std::string& extra) {
        return "{" + kInstallerFiles + ", \"product_files\": [" + fileJson("readme.txt", "readme.txt") + ", " +
               fileJson("large.bin", "large.bin") + "]" + (extra.empty() ? "" : ", " + extra) + "}";
    };
    // Changes the recorded size of large.bin without touching its stream.
    const auto recorded = [](long long value) {
        return field("entry.uncompressed_size", std::to_string(value), "\"alias\": \"large.bin\"");
    };
    struct Case {
        const char* what;
        std::string extra;
        // Applied to the packed bytes after packing; a null function means that the packer's
        // output is used as it is.
        StreamEdit damage;
    } cases[] = {
        {"whole", "", nullptr},
        {"a byte flipped in its second piece", "",
         flipStreamByte(static_cast<size_t>(Manager::kWholeStoredSize) + 100, 1)},
        {"bad header", "", flipStreamByte(0, 1)},
        {"Adler-32 wrong", "", flipStreamByte(std::string::npos, 1)},
        {"cut stream", "", cutStream(2)},
        {"longer than its size and the slack", recorded(size - 1025), nullptr},
        {"longer within the slack", recorded(size - 1024), nullptr},
        {"shorter than its size", recorded(size + 100), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Packed p = pack(withLarge(c.extra));
        const StreamPlace at = streamOf(p.bytes, "large.bin");
        // Makes sure that the file really takes the path under test; below the limit it would be
        // read whole.
        ASSERT_GT(at.stored, Manager::kWholeStoredSize);
        if (c.damage) {
            c.damage(p.bytes, at);
            // The edited bytes become a new file, and the path changes with them, so reader and
            // reference see the same stream.
            p.path = place(p.bytes);
        }
        int64_t room = 0;
        // Reads the recorded size from the header at +4, after any damage to it. With the slack
        // added this is the room the reader has, and the reference must get the same for its
        // answers to match.
        for (int i = 7; i >= 0; --i) room = room << 8 | static_cast<uint8_t>(p.bytes.at(at.stream - 616 + 4 + i));
        room += Manager::kInflateSlack;
        std::string out(static_cast<size_t>(room), '\0');
        uLongf length = static_cast<uLongf>(room);
        // The reference answer: zlib inflates the whole stored stream in one call, and sets length
        // to what it produced.
        const int zlib = ::uncompress(reinterpret_cast<Bytef*>(&out[0]), &length,
                                      reinterpret_cast<const Bytef*>(p.bytes.data()) + at.stream,
                                      static_cast<uLong>(at.stored));
        // The text carries zlib's own code, so a data error (-3) and a lack of room (-5) cannot
        // pass for one another. When the recorded size is too large, the answer is still the
        // shorter content.
        const std::string expected =
            zlib == Z_OK ? out.substr(0, length) : "error -1: ZLib decompression error. (" + std::to_string(zlib) + ")";

        Manager m;
        ASSERT_EQ(init(m, p.path.c_str(), 0, 3), "ok");
        ScopedErrorChain error;
        uint8_t* buffer = nullptr;
        int64_t taken = 0;
        m.decompressFile(error.out(), "large.bin", &taken, &buffer, nullptr);
        std::string answer;
        // Builds the answer in the form of the expected text, with the code taken from the cause,
        // since the outer record says -1 for any zlib error here.
        if (error) {
            ASSERT_NE(error.get()->cause, nullptr);
            EXPECT_STREQ(error.get()->cause->location, "DecompressHelpers::zlibDecompress");
            EXPECT_STREQ(error.get()->cause->message, "Encountered error in zlib decompression!");
            answer = "error " + std::to_string(error.code()) + ": " + message(error.get()) + " (" +
                     std::to_string(error.get()->cause->code) + ")";
        } else {
            answer.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(taken));
            heapFree(buffer);
        }
        EXPECT_EQ(answer.size(), expected.size());
        // Compares inside EXPECT_TRUE so that a mismatch prints 80 characters and not two large
        // random strings.
        EXPECT_TRUE(answer == expected) << answer.substr(0, 80);
        if (zlib == Z_OK) {
            EXPECT_TRUE(answer == large);
        }
        // The block stops at the limit although the file is stored in more, which shows that it
        // was read in pieces.
        EXPECT_EQ(m.storedBlockSize(), Manager::kWholeStoredSize);
        EXPECT_EQ(take(m, "readme.txt"), contents().readme);
    }

    // A file cut under the reader in the stream's second piece: the read of that piece fails.
    Packed p = pack(withLarge(""));
    const StreamPlace at = streamOf(p.bytes, "large.bin");
    Manager m;
    ASSERT_EQ(init(m, p.path.c_str(), 0, 3), "ok");
    // Keeps the first piece whole and 10 bytes of the second. The message therefore counts within
    // the second piece: 10 of what remains after kWholeStoredSize.
    const int64_t kept = Manager::kWholeStoredSize + 10;
    workspace_.writeFile(p.path.substr(workspace_.path().size() + 1),
                         p.bytes.substr(0, at.stream + static_cast<size_t>(kept)));
    ScopedErrorChain error;
    uint8_t* buffer = nullptr;
    int64_t taken = 0;
    m.decompressFile(error.out(), "large.bin", &taken, &buffer, nullptr);
    ASSERT_EQ(error.code(), -3);
    EXPECT_EQ(message(error.get()), "Error in stream reading: -1");
    EXPECT_EQ(message(error.get()->cause), "The data stream ended after 10 of " +
                                               std::to_string(at.stored - Manager::kWholeStoredSize) + " bytes");
    EXPECT_EQ(buffer, nullptr);
}

// ---- The installations blob, read a record at a time

// An installation record as the file holds it: the alias at 300, the payload's size at 560.
std::string installationRecord(const std::string& alias, int64_t payloadSize) {
    // Starts from zero bytes, so the alias is followed by NULs and the other fields are 0. The
    // alias must be shorter than the 260 bytes between its place and the size.
    std::string record(568, '\0');
    record.replace(300, alias.size(), alias);
    // Writes the lowest byte first. The cast to unsigned keeps the shift well defined for negative
    // sizes as well.
    for (int i = 0; i < 8; ++i) record[560 + i] = static_cast<char>(static_cast<uint64_t>(payloadSize) >> (8 * i));
    return record;
}

// Writes the lowest width bytes of the value over existing ones. The string must already reach to
// at + width, as nothing here checks or extends it.
void putLittleEndian(std::string& bytes, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The payloads are not read at load, only the records: a blob whose first installation is more
// than 4 GiB large (a hole in a sparse file) loads from its two records, and the installation
// behind the large one is found at its place and read from there. A blob or a record that does
// not fit fails the load as before.
TEST_F(OverlayTest, LoadsTheInstallationsBlobFromItsRecordsAlone) {
    const Packed sub = pack("{" + kInstallerFiles + "}");
    // An empty list makes the packer write an installations header without records behind it,
    // which this test then fills by hand.
    const Packed top = pack(overlay("\"installations\": []"));
    ASSERT_FALSE(sub.path.empty());
    ASSERT_FALSE(top.path.empty());
    // 4294979641 bytes, above what 32 bits can hold, so an offset or size cut to 32 bits on its
    // way would show.
    const int64_t large = (int64_t{1} << 32) + 12345;
    const int64_t subSize = static_cast<int64_t>(sub.bytes.size());
    // Two records of 568 bytes, each followed by its payload. The first payload is the hole, the
    // second a real overlay.
    const int64_t blobSize = 568 + large + 568 + subSize;
    // The overlay ends in its installations header, which is given the two records.
    const size_t header = top.bytes.size() - 44;
    // Confirms that the last 44 bytes are the installations header, since the edits below write to
    // fixed places in it.
    ASSERT_EQ(layoutValues(top.layout, "installations_offset").at(0), static_cast<int64_t>(header));
    const int64_t blobAt = static_cast<int64_t>(top.bytes.size());
    // What follows the hole: the second record and its payload in one string, so that a case can
    // cut it at any byte.
    const std::string tail = installationRecord("sub", subSize) + sub.bytes;

    // The file with the blob size field and as much of what follows the hole as is kept.
    const auto build = [&](int64_t sizeField, size_t kept) {
        std::string head = top.bytes;
        // In the installations header the count of records is at +0 and the size of the blob at
        // +4.
        putLittleEndian(head, header, 2, 4);
        putLittleEndian(head, header + 4, static_cast<uint64_t>(sizeField), 8);
        head += installationRecord("large", large);
        const std::string path = place(head);
        // Opened for reading and writing, because opening for output alone would empty the file
        // that place has just written.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // Seeking beyond the end and writing there leaves a gap that reads as zeros. On a file
        // system with sparse files it takes no 4 GiB of disk.
        file.seekp(static_cast<std::streamoff>(blobAt + 568 + large));
        file.write(tail.data(), static_cast<std::streamsize>(kept));
        file.close();
        // Checked after close, so that a failure while the last buffered bytes are written is
        // noticed as well.
        EXPECT_TRUE(file.good());
        return path;
    };

    {
        const std::string path = build(blobSize, tail.size());
        Manager m;
        ASSERT_EQ(init(m, path.c_str(), 0, 7), "ok");
        EXPECT_EQ(m.state(), 15u);
        EXPECT_EQ(m.installations().blobSize, blobSize);
        EXPECT_TRUE(m.hasInstallation("large"));
        EXPECT_TRUE(m.hasInstallation("sub"));
        // No stored file has been read yet: the load needed neither payload.
        EXPECT_EQ(m.storedBlockSize(), 0);
        struct Expected {
            const char* alias;
            int64_t offset;
            int64_t size;
        } expected[] = {{"large", blobAt + 568, large}, {"sub", blobAt + 568 + large + 568, subSize}};
        // For "sub" the position in the blob is 568 + 4294979641 + 568 = 4294980777; the offset in
        // the file adds the place of the blob.
        for (const Expected& e : expected) {
            ScopedErrorChain error;
            int64_t offset = 0;
            int64_t size = 0;
            InstallationEntry entry;
            m.extractInstallationFile(error.out(), e.alias, &offset, &size, &entry);
            ASSERT_FALSE(error) << message(error.get());
            EXPECT_EQ(offset, e.offset) << e.alias;
            EXPECT_EQ(size, e.size) << e.alias;
            EXPECT_EQ(entry.position, e.offset - blobAt) << e.alias;
        }
        // Opens the overlay behind the hole at the offset just found, which shows that reading
        // works beyond 4 GiB and not merely the arithmetic.
        Manager child;
        ASSERT_EQ(init(child, path.c_str(), blobAt + 568 + large + 568, 2), "ok");
        EXPECT_EQ(take(child, "install.xml"), contents().installXml);
        EXPECT_EQ(take(child, "splash.png"), contents().splash);
    }

    // Hides the constant of the same name on purpose of type: as a std::string it lets EXPECT_EQ
    // compare the text and not two pointers.
    const std::string kInstall = "DecompressManager::extractInstallations";
    const auto text = [](int64_t value) { return std::to_string(value); };
    struct Case {
        const char* what;
        int64_t sizeField;
        // How many bytes are written behind the hole. It must be at least 1, because seeking alone
        // does not lengthen the file.
        size_t kept;
        std::string message;
    } cases[] = {
        {"the file ends a byte short", blobSize, tail.size() - 1,
         "Installations blob runs past the end of the input (size: " + text(blobSize) +
             ", available: " + text(blobSize - 1) + ")!"},
        {"the blob ends a byte short of the second payload", blobSize - 1, tail.size(),
         "Embedded installation runs past the end of the installations blob (record 1, size: " + text(subSize) +
             ")!"},
        {"the blob ends inside the second record", 568 + large + 100, 100,
         "Unexpected end of data in installations blob"},
        {"the blob ends with the first payload", 568 + large, 1, "Unexpected end of data in installations blob"},
    };
    // The four cases fail at different checks: the file against the blob, a payload against the
    // blob, a record cut after 100 of its 568 bytes, and a second record with no bytes left for
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = build(c.sizeField, c.kept);
        Manager m;
        ScopedErrorChain error;
        m.init(error.out(), path.c_str(), 0, 7);
        ASSERT_TRUE(error);
        EXPECT_EQ(error.code(), -3);
        EXPECT_EQ(message(error.get()), c.message);
        EXPECT_EQ(error.get()->location, kInstall);
        // The state is 7 because the header and both file tables were loaded before the
        // installations failed, and they remain usable.
        EXPECT_EQ(m.state(), 7u);
        EXPECT_EQ(m.installations().entries.count(), 0);
        EXPECT_FALSE(m.hasInstallation("large"));
        EXPECT_EQ(take(m, "big.dat"), contents().big);
    }
}

// A stream that cannot tell its size: the blob's last byte is read, so a blob that ends beyond
// the stream fails the load as one read whole would, and the records are read where they lie.
TEST(InstallationsBlob, IsCheckedToItsEndInAStreamThatCannotTellItsSize) {
    // The 44 bytes are the installations header, so the blob begins at 44 and the count and the
    // size go to +0 and +4.
    std::string bytes(44, '\0');
    putLittleEndian(bytes, 0, 2, 4);
    // Two records and payloads of 10 and 3 bytes, 1149 bytes in all.
    putLittleEndian(bytes, 4, 2 * 568 + 10 + 3, 8);
    bytes += installationRecord("first", 10) + std::string(10, 'x') + installationRecord("second", 3) + "abc";

    class Unsized : public PBufStream {
    public:
        int64_t GetSize() const override { return -1; }
    };
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole" : "a byte short");
        // Drops the last byte of the second payload. The records themselves are complete, so
        // reading them alone would not notice.
        std::string held = whole ? bytes : bytes.substr(0, bytes.size() - 1);
        Unsized stream;
        // The stream is attached to the string's own memory, so held must outlive it, and each
        // round needs a fresh one.
        stream.Attach(&held[0], static_cast<int32_t>(held.size()));
        stream.Open(nullptr);
        Manager m;
        InstallationsHeader header{};
        InstallationTable table;
        ScopedErrorChain error;
        m.extractInstallations(error.out(), stream, 0, &header, table);
        // Holds in both rounds: the header is handed over even when the blob behind it turns out
        // to be short.
        EXPECT_EQ(header.count, 2);
        if (!whole) {
            ASSERT_EQ(error.code(), -3);
            EXPECT_EQ(message(error.get()), "Error in stream reading: -1");
            EXPECT_STREQ(error.get()->location, "DecompressManager::extractInstallations");
            ASSERT_NE(error.get()->cause, nullptr);
            EXPECT_STREQ(error.get()->cause->location, "InstallerFileUtils::readStream");
            EXPECT_EQ(table.entries.count(), 0);
            EXPECT_EQ(table.blobSize, 0);
            // The table must be empty after the failure, so there are no entries to examine in
            // this round.
            continue;
        }
        ASSERT_FALSE(error) << message(error.get());
        EXPECT_EQ(table.blobSize, 2 * 568 + 13);
        ASSERT_EQ(table.entries.count(), 2);
        EXPECT_STREQ(table.entries[0].record.alias, "first");
        EXPECT_EQ(table.entries[0].position, 568);
        EXPECT_STREQ(table.entries[1].record.alias, "second");
        // The second payload lies behind the first record, its 10 bytes and the second record: 568
        // + 10 + 568 = 1146.
        EXPECT_EQ(table.entries[1].position, 2 * 568 + 10);
        EXPECT_EQ(table.entries[1].record.payloadSize, 3);
        EXPECT_EQ(table.find("second"), 1);
    }
}

// Every error of zlib keeps its code and messages although the stream now goes to libdeflate
// first, and what zlib returns whole is returned whole.
struct StreamDamage {
    const char* what;
    std::string extra;                                      // packer keys: the recorded size's damage
    StreamEdit damage;  // on the stream's stored bytes
    // The code expected in the cause: -3 is zlib's Z_DATA_ERROR and -5 its Z_BUF_ERROR.
    int32_t zlibCode;                                       // 0: the file is returned whole
};

void PrintTo(const StreamDamage& d, std::ostream* os) {
    *os << d.what;
}

std::vector<StreamDamage> streamDamages() {
    // The recorded sizes are derived from the length of readme.txt, 2390 bytes. 1365 leaves room
    // for 2389 and fails, 1366 is exactly enough, and 2490 is more than the stream yields, which
    // is accepted.
    const long long readme = static_cast<long long>(contents().readme.size());
    auto size = [](long long value) {
        return field("entry.uncompressed_size", std::to_string(value), "\"alias\": \"readme.txt\"");
    };
    const auto flip = flipStreamByte;
    return {
        {"bad header", "", flip(0, 0x01), -3},
        {"reserved block type", "", flip(2, 0x06), -3},
        {"Adler-32 wrong", "", flip(std::string::npos, 0x01), -3},
        {"cut stream", "", cutStream(4), -3},
        {"longer than its size and the slack", size(readme - 1025), nullptr, -5},
        {"longer within the slack", size(readme - 1024), nullptr, 0},
        {"shorter than its size", size(readme + 100), nullptr, 0},
    };
}

class StreamDamageTest : public OverlayTest, public ::testing::WithParamInterface<StreamDamage> {};

TEST_P(StreamDamageTest, AnswersAsZlibDoes) {
    const StreamDamage& d = GetParam();
    Packed p = pack(overlay(d.extra));
    ASSERT_FALSE(p.path.empty());
    // The place is looked up after packing, so it is right for the stream that the edit below
    // changes.
    const StreamPlace at = streamOf(p.bytes, "readme.txt");
    if (d.damage) {
        d.damage(p.bytes, at);
        p.path = place(p.bytes);
    }

    std::string answers[2];
    // The first round lets libdeflate try first, the second uses zlib alone. The answers land in 0
    // and 1 and must be equal.
    for (bool fast : {true, false}) {
        // The switch is static and so affects readers that already exist as well as new ones.
        FastInflater::setEnabled(fast);
        Manager m;
        std::string loaded = init(m, p.path.c_str(), 0, 1);
        ScopedErrorChain error;
        uint8_t* buffer = nullptr;
        int64_t size = 0;
        m.decompressFile(error.out(), "readme.txt", &size, &buffer, nullptr);
        // Switched back before the first assertion that can leave the test, so a failure here does
        // not change how later tests inflate.
        FastInflater::setEnabled(true);
        ASSERT_EQ(loaded, "ok");
        std::string& answer = answers[fast ? 0 : 1];
        if (!error) {
            answer.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
            heapFree(buffer);
            continue;
        }
        // Writes the whole chain as text, a line for each record, so the comparison of the two
        // rounds covers locations, codes and messages at once.
        for (const ErrorChain* e = error.get(); e != nullptr; e = e->cause) {
            answer += std::string(e->location) + " " + std::to_string(e->code) + " " + e->message + "\n";
        }
    }
    if (d.zlibCode == 0) {
        EXPECT_EQ(answers[0], contents().readme);
    } else {
        EXPECT_EQ(answers[0], "DecompressManager::decompressFile -1 ZLib decompression error.\n"
                              "DecompressHelpers::zlibDecompress " +
                                  std::to_string(d.zlibCode) + " Encountered error in zlib decompression!\n");
        // The answer is zlib's: libdeflate did not finish the stream.
        std::vector<uint8_t> out(contents().readme.size() + 2048);
        int64_t produced = 0;
        FastInflater fast;
        int64_t recorded = 0;
        // Reads the recorded size at +4 from the bytes, since some rows have changed it. Together
        // with the slack it gives libdeflate the same room the reader gives it.
        for (int i = 7; i >= 0; --i) {
            recorded = recorded << 8 | static_cast<uint8_t>(p.bytes.at(at.stream - 616 + 4 + i));
        }
        // A refusal here shows that the error seen above came from the second attempt with zlib.
        // The room is at most 2390 + 1024 bytes, within the buffer's 2390 + 2048.
        EXPECT_FALSE(fast.inflate(out.data(), recorded + Manager::kInflateSlack,
                                  reinterpret_cast<const uint8_t*>(p.bytes.data()) + at.stream, at.stored, &produced));
    }
    EXPECT_EQ(answers[0], answers[1]) << "zlib alone answers otherwise";
}

// Reuses damageName, which needs nothing of the row type but its member what.
INSTANTIATE_TEST_SUITE_P(Streams, StreamDamageTest, ::testing::ValuesIn(streamDamages()), damageName<StreamDamage>);

// ---- Exhausted memory

TEST_F(OverlayTest, ReportsExhaustedMemory) {
    // The last two characters of kInstallations, its comma and space, are cut off, because here
    // the closing brace follows and no damage does.
    Packed p = pack(overlay(kSolid + kInstallations.substr(0, kInstallations.size() - 2)));
    // Every allocation of a whole load fails in turn: each ends in an error and leaves no
    // half-loaded table, until one load needs no more than it was given.
    bool blobReported = false;
    for (int32_t n = 1;; ++n) {
        Manager m;
        ScopedErrorChain error;
        {
            // The limit covers the load alone. It ends with this block, so the checks below can
            // allocate freely.
            ScopedAllocationFailure failure(n);
            m.init(error.out(), p.path.c_str(), 0, 7);
            // Ends the loop when a load succeeded and the failure was still pending, which means
            // that the load makes fewer than n allocations.
            if (!error && allocationsUntilFailure() > 0) break;
        }
        if (!error) {
            // A failure that cost only a capacity hint or the alias index: the files are still
            // found, by a scan.
            EXPECT_EQ(take(m, "big.dat"), contents().big) << n;
            EXPECT_EQ(take(m, "install.xml"), contents().installXml) << n;
            continue;
        }
        // Remembers whether the failure of the large blob block was among those met; without it
        // the loop could pass and never reach that message.
        if (message(error.get()).rfind("Failed to allocate memory for the compressed binary blob (size: ", 0) == 0) {
            EXPECT_EQ(error.code(), -5);
            blobReported = true;
        }
        EXPECT_NE(m.state(), 15u) << n;
        // Stops a loop that would not end if the load kept failing for another reason.
        ASSERT_LT(n, 100000);
    }
    EXPECT_TRUE(blobReported);

    Manager m;
    ASSERT_EQ(init(m, p.path.c_str(), 0, 2), "ok");
    {
        // The first allocation of the call is the block for the result, before the stored bytes
        // are read.
        ScopedAllocationFailure failure(1);
        ScopedErrorChain error;
        uint8_t* buffer = nullptr;
        int64_t size = 0;
        m.decompressFile(error.out(), "install.xml", &size, &buffer, nullptr);
        EXPECT_EQ(error.code(), -5);
        // The size is that of the content, plus 1024 bytes of slack and one for the NUL: for the
        // 60 bytes of install.xml, 1085.
        std::string expected = "Failed to allocate memory for the decompressed file (size: " +
                               std::to_string(contents().installXml.size() + 1025) + ", message: ";
        EXPECT_EQ(message(error.get()).substr(0, expected.size()), expected);
        EXPECT_EQ(buffer, nullptr);
    }
}

// ---- The helpers on their own

TEST(DecompressHelpers, ZlibDecompressRefusesBadParameters) {
    uint8_t out[16];
    int64_t length = sizeof(out);
    const uint8_t in[4] = {1, 2, 3, 4};
    struct Case {
        const uint8_t* source;
        int64_t sourceLength;
    } cases[] = {{nullptr, 4}, {in, 0}, {in, -1}, {in, 0x100000000LL}};
    for (const Case& c : cases) {
        ScopedErrorChain error;
        DecompressHelpers::zlibDecompress(error.out(), out, &length, c.source, c.sourceLength);
        EXPECT_EQ(error.code(), -1);
        EXPECT_EQ(message(error.get()), "Invalid input parameters for zlib decompression!");
        EXPECT_STREQ(error.get()->location, "DecompressHelpers::zlibDecompress");
    }
    ScopedErrorChain error;
    // The parameters are valid now but the bytes are no zlib stream, so the code is zlib's -3. The
    // length is left at 16, as nothing was produced.
    DecompressHelpers::zlibDecompress(error.out(), out, &length, in, sizeof(in));
    EXPECT_EQ(error.code(), -3);
    EXPECT_EQ(message(error.get()), "Encountered error in zlib decompression!");
    EXPECT_EQ(length, static_cast<int64_t>(sizeof(out)));
}

TEST(DecompressHelpers, ReadCompressHeadersKeepsTheEntriesBefore) {
    ScopedErrorChain error;
    GrowableArray<FileEntry> entries;
    // Without data the walk cannot start, even though the length given is that of one header.
    DecompressHelpers::readCompressHeaders(error.out(), nullptr, 616, entries);
    EXPECT_EQ(error.code(), -1);
    EXPECT_EQ(message(error.get()), "No supplied data buffer!");

    // Two files of stored size 0, then the end: appended behind an entry already there.
    std::string chain(3 * 616, '\0');
    // Writes a tag with its lowest byte first, as the headers in a payload hold it.
    auto put = [&chain](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) chain[at + i] = static_cast<char>(value >> (8 * i));
    };
    put(0, OverlayFormat::kFileTag);
    // The alias field is at +340 of a header. The sizes stay 0, so the next header follows
    // directly, 616 bytes on.
    chain.replace(340, 1, "a");
    put(616, OverlayFormat::kFileTag);
    chain.replace(616 + 340, 1, "b");
    put(1232, OverlayFormat::kEndTag);
    FileEntry first{};
    // Stands for an entry kept from an earlier load; the walk has to append behind it, so the two
    // files become 1 and 2.
    ASSERT_TRUE(entries.append(first));
    const uint8_t* data = reinterpret_cast<const uint8_t*>(chain.data());
    DecompressHelpers::readCompressHeaders(error.out(), data, static_cast<int64_t>(chain.size()), entries);
    ASSERT_FALSE(error) << message(error.get());
    ASSERT_EQ(entries.count(), 3);
    EXPECT_EQ(entries[1].position, 0);
    EXPECT_EQ(entries[2].position, 616);
    EXPECT_STREQ(entries[2].header.alias, "b");

    // A failing walk leaves them as they were.
    put(1232, 0x63280021);
    DecompressHelpers::readCompressHeaders(error.out(), data, static_cast<int64_t>(chain.size()), entries);
    // The walk had read two good headers before the unknown tag, yet the count is 3 and not 5:
    // they are appended only when the walk has reached its end.
    EXPECT_EQ(error.code(), -2);
    EXPECT_EQ(entries.count(), 3);
}

// A stream that cannot tell its size, so only the read itself can find its end.
class UnsizedStream : public PBufStream {
public:
    int64_t GetSize() const override { return -1; }
};

TEST(DecompressHelpers, DecompressBlobTakesOnlyWhatTheStreamHolds) {
    // One empty file and the end header.
    std::string chain(2 * 616, '\0');
    // The tag 0x63280020 spelled out byte by byte, lowest first, so the test does not depend on
    // the program's own writing of it. The end header below gets 0x63280013 in the same way.
    chain[0] = 0x20, chain[1] = 0x00, chain[2] = 0x28, chain[3] = 0x63;
    chain.replace(340, 4, "file");
    chain[616] = 0x13, chain[617] = 0x00, chain[618] = 0x28, chain[619] = 0x63;

    PBufStream sized;
    sized.Attach(chain.data(), static_cast<int32_t>(chain.size()));
    UnsizedStream unsized;
    unsized.Attach(chain.data(), static_cast<int32_t>(chain.size()));
    GrowableArray<FileEntry> entries;
    // The outputs begin with recognisable values: a block of one byte, the size 1 and the solid
    // flag 7. Failing calls have to leave them, and the block must come from heapAllocate because
    // a success releases it.
    uint8_t* blob = static_cast<uint8_t*>(heapAllocate(1));
    int64_t blobSize = 1;
    int32_t solid = 7;
    ScopedErrorChain error;

    // Not opened yet: the read refuses.
    DecompressHelpers::decompressBlob(error.out(), sized, static_cast<int64_t>(chain.size()), 1, &blob, &blobSize,
                                      &solid, entries);
    ASSERT_EQ(error.code(), -3);
    EXPECT_EQ(message(error.get()), "Error in stream reading: -1");
    EXPECT_STREQ(error.get()->location, "DecompressHelpers::decompressBlob");
    EXPECT_STREQ(error.get()->cause->message, "Data stream is not opened (0)!");

    sized.Open(nullptr);
    // Asks for 1233 bytes of a stream that holds 1232. This stream knows its size, so the request
    // is refused before anything is read.
    DecompressHelpers::decompressBlob(error.out(), sized, static_cast<int64_t>(chain.size()) + 1, 1, &blob, &blobSize,
                                      &solid, entries);
    EXPECT_EQ(error.code(), -3);
    EXPECT_EQ(message(error.get()), "Data blob runs past the end of the input (size: 1233, available: 1232)!");

    unsized.Open(nullptr);
    // The same request on a stream without a known size: the shortage appears when the missing
    // byte is read, with another message.
    DecompressHelpers::decompressBlob(error.out(), unsized, static_cast<int64_t>(chain.size()) + 1, 1, &blob,
                                      &blobSize, &solid, entries);
    ASSERT_EQ(error.code(), -3);
    EXPECT_EQ(message(error.get()), "Error in stream reading: -1");
    EXPECT_STREQ(error.get()->cause->location, "InstallerFileUtils::readStream");
    // Checked after three failures in a row, so it covers all of them.
    EXPECT_EQ(blobSize, 1);
    EXPECT_EQ(solid, 7);
    EXPECT_EQ(entries.count(), 0);

    // Returns to the start, so that the position left by the earlier calls does not matter.
    sized.Seek(nullptr, 0);
    // The file count 1000 is far above the one file there is and is accepted, since it is merely a
    // hint.
    DecompressHelpers::decompressBlob(error.out(), sized, static_cast<int64_t>(chain.size()), 1000, &blob, &blobSize,
                                      &solid, entries);
    ASSERT_FALSE(error) << message(error.get());
    // A chain of files stays in the stream: only its headers were read.
    EXPECT_EQ(blob, nullptr);
    // The size is still recorded although no block is held; entries are later checked against it.
    // The one-byte block of the caller has been released and replaced by null.
    EXPECT_EQ(blobSize, static_cast<int64_t>(chain.size()));
    EXPECT_EQ(solid, 0);
    ASSERT_EQ(entries.count(), 1);
    EXPECT_STREQ(entries[0].header.alias, "file");
    std::vector<uint8_t> read(1000);
    // Reads the four bytes of the end tag at their own offset, which shows that the stream stays
    // usable after the load.
    DecompressHelpers::readAt(error.out(), sized, 616, 4, read.data());
    ASSERT_FALSE(error) << message(error.get());
    EXPECT_EQ(std::memcmp(read.data(), chain.data() + 616, 4), 0);
    // From 616 there are 1232 - 616 = 616 bytes left, so asking for 617 fails by one.
    DecompressHelpers::readAt(error.out(), sized, 616, 617, read.data());
    EXPECT_STREQ(error.get()->message, "The data stream ended after 616 of 617 bytes");
}

}  // namespace
