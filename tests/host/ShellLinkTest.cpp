#include "host/ShellLink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "host/File.h"

namespace {

using host::ShellLink;
using ostra_test::ScopedMachineRoot;

// Little-endian fields, written independently of the code under test.
std::string u16(uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
// The low half goes first, so 0x1234 becomes the bytes 34 12 00 00.
std::string u32(uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); }
std::string zeros(size_t n) { return std::string(n, '\0'); }

// Goes from the highest byte down, shifting what it has by eight bits each time: 4C 00 00 00 gives
// 0x4C. The cast to unsigned char matters where char is signed, as a byte from 0x80 up would
// otherwise be extended and set all the upper bits. The caller must make sure that four bytes
// exist at the offset.
uint32_t readU32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | (unsigned char)b[at + size_t(i)];
    return v;
}

// Overwrites four bytes with four, so the length and all later offsets stay as they were.
void writeU32(std::string& b, size_t at, uint32_t v) {
    std::string field = u32(v);
    b.replace(at, 4, field);
}

// The class identifier of a shell link, 00021401-0000-0000-C000-000000000046, in its stored order.
const std::string kClassId("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);

// The layout's flag bits, as published.
constexpr uint32_t kHasIdList = 0x1, kHasLinkInfo = 0x2, kHasName = 0x4, kHasRelativePath = 0x8,
                   kHasWorkingDir = 0x10, kHasArguments = 0x20, kHasIconLocation = 0x40, kIsUnicode = 0x80,
                   kRunAsUser = 0x2000;

// Reports a failed encoding with EXPECT, because ASSERT cannot be used in a function that returns
// a value; the caller carries on with whatever bytes there are.
std::string encoded(const ShellLink& link) {
    std::string bytes;
    host::Result r = host::encodeShellLink(link, bytes);
    EXPECT_TRUE(r.ok()) << r.message;
    return bytes;
}

// Fills the optional texts as well as the target, with a negative icon index to show that the sign
// survives and quotes in the arguments to show that they are kept as they stand.
ShellLink everyField() {
    ShellLink link;
    link.target = "C:\\Program Files\\Ostra Product\\bin\\product.exe";
    link.description = "Starts the product";
    link.relativePath = "..\\..\\Program Files\\Ostra Product\\bin\\product.exe";
    link.workingDirectory = "C:\\Program Files\\Ostra Product";
    link.arguments = "-config \"C:\\ProgramData\\Ostra\\a b.ini\" /x";
    link.iconLocation = "C:\\Program Files\\Ostra Product\\icons.dll";
    link.iconIndex = -104;
    link.showCommand = host::kShowMaximized;
    link.runAsAdministrator = true;
    return link;
}

ShellLink nonAscii() {
    ShellLink link;
    // The literal is split before the "e" because a hex escape takes in all hex digits that
    // follow, and "\x9Fe" would be read as one number too large for a char.
    link.target = "C:\\Programme\\Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC\\\xE6\x97\xA5\xE6\x9C\xAC\\app.exe";
    link.description = "Caf\xC3\xA9 \xF0\x9F\x98\x80";  // an accent and a character beyond 16 bits
    link.workingDirectory = "C:\\Programme\\Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC";
    link.showCommand = host::kShowMinimizedNoActive;
    return link;
}

struct RoundTripCase {
    const char* name;
    ShellLink link;
    uint32_t flags;  // the link flags the file must carry
};

// The expected flags follow from the fields that are set: a text that is empty has no flag, and
// the item list flag is absent throughout. The long target has 3 + 250 + 6 = 259 characters.
std::vector<RoundTripCase> roundTripCases() {
    ShellLink targetOnly;
    targetOnly.target = "C:\\Windows\\notepad.exe";
    ShellLink runAs = targetOnly;
    runAs.runAsAdministrator = true;
    ShellLink longTarget;
    longTarget.target = "C:\\" + std::string(250, 'd') + "\\a.exe";
    ShellLink unc;
    unc.target = "\\\\server\\share\\tools\\tool.exe";
    unc.arguments = "--x";
    return {
        {"target only", targetOnly, kHasLinkInfo | kIsUnicode},
        {"every field", everyField(),
         kHasLinkInfo | kHasName | kHasRelativePath | kHasWorkingDir | kHasArguments | kHasIconLocation | kIsUnicode |
             kRunAsUser},
        {"run as administrator", runAs, kHasLinkInfo | kIsUnicode | kRunAsUser},
        {"text beyond ASCII", nonAscii(), kHasLinkInfo | kHasName | kHasWorkingDir | kIsUnicode},
        {"259-character target", longTarget, kHasLinkInfo | kIsUnicode},
        {"share path", unc, kHasLinkInfo | kHasArguments | kIsUnicode},
    };
}

TEST(HostShellLink, RoundTripsEveryFieldThroughBytesAndFiles) {
    ScopedMachineRoot root;
    ASSERT_TRUE(host::createDirectory("C:\\").ok());
    ASSERT_TRUE(host::createDirectory("C:\\Links").ok());
    for (const RoundTripCase& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        std::string bytes = encoded(c.link);
        ASSERT_GE(bytes.size(), 0x4Cu);
        // The flags start at 20, after the 4 bytes of the header size and the 16 of the class
        // identifier.
        EXPECT_EQ(readU32(bytes, 20), c.flags);

        ShellLink read;
        // Decoding must clear what the object held before: the "target only" link has no
        // description, so this text would make the comparison fail if it stayed.
        read.description = "left over from before";
        ASSERT_TRUE(host::decodeShellLink(bytes, read).ok());
        EXPECT_EQ(read, c.link);
        EXPECT_EQ(read.target, c.link.target);
        EXPECT_EQ(read.description, c.link.description);

        std::string path = std::string("C:\\Links\\") + c.name + ".lnk";
        ASSERT_TRUE(host::saveShellLink(path, c.link).ok());
        ShellLink loaded;
        host::Result r = host::loadShellLink(path, loaded);
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(loaded, c.link);
        // The saved file must hold the encoded bytes and nothing more, read here by its native
        // path so that loadShellLink has no part in it.
        EXPECT_EQ(ostra_test::readNativeFile(root.path() + "/drive_c/Links/" + c.name + ".lnk"), bytes);
    }
    // Index 4 is the long target in roundTripCases, so this line must follow if the cases are
    // reordered.
    EXPECT_EQ(roundTripCases()[4].link.target.size(), 259u);
}

TEST(HostShellLink, WritesTheBytesOfThePublishedLayout) {
    ShellLink link;
    link.target = "C:\\a.exe";
    link.arguments = "-x";
    link.runAsAdministrator = true;

    // The fields add up to the header's own size: 4 + 16 + 4 + 4 + 24 + 4 + 4 + 4 + 2 + 10 = 76,
    // which is 0x4C.
    std::string header = u32(0x4C) + kClassId + u32(kHasLinkInfo | kHasArguments | kIsUnicode | kRunAsUser) +
                         zeros(4)      // file attributes
                         + zeros(24)   // creation, access and write times
                         + zeros(4)    // file size
                         + u32(0)      // icon index
                         + u32(1)      // show normal
                         + zeros(2)    // hot key
                         + zeros(10);  // reserved
    // Four fields of 4 bytes and one zero byte make 17, or 0x11. The label offset 0x10 points at
    // that last byte, an empty text.
    std::string volume = u32(0x11) + u32(3) + u32(0) + u32(0x10) + zeros(1);  // fixed drive, empty label
    std::string basePath("C:\\a.exe\0", 9);
    // Offsets count from the start of the link info: the volume is at 28, the base path at 28 + 17
    // = 45 and the suffix at 45 + 9 = 54. The suffix is a single zero byte, which brings the size
    // to 55.
    std::string linkInfo = u32(0x1C + 17 + 9 + 1) + u32(0x1C) + u32(1)  // size, header size, local path
                           + u32(0x1C) + u32(0x1C + 17)                  // volume, base path
                           + u32(0) + u32(0x1C + 17 + 9)                 // no share, suffix
                           + volume + basePath + zeros(1);
    // A string is stored as a count of 16-bit units and then the units, with no terminator, so
    // "-x" takes 2 + 4 bytes.
    std::string arguments = u16(2) + u16('-') + u16('x');
    std::string expected = header + linkInfo + arguments + u32(0);

    std::string bytes = encoded(link);
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_EQ(readU32(bytes, 0), 0x4Cu);
    EXPECT_EQ(bytes.substr(4, 16), kClassId);
    // 0x2 + 0x20 + 0x80 + 0x2000, written out as a number so that a wrong flag constant above
    // would show up.
    EXPECT_EQ(readU32(bytes, 20), 0x20A2u);
    // The parts are compared before the whole, so a failure shows which section differs.
    EXPECT_EQ(bytes.substr(0, 0x4C), header);
    EXPECT_EQ(bytes.substr(0x4C, linkInfo.size()), linkInfo);
    EXPECT_EQ(bytes.substr(0x4C + linkInfo.size(), arguments.size()), arguments);
    EXPECT_EQ(bytes, expected);
}

TEST(HostShellLink, APathBeyondAsciiGetsTheUnicodeLinkInfo) {
    ShellLink link;
    link.target = "C:\\\xC3\xA9\xE6\x97\xA5.exe";  // e-acute, then a character the code page lacks
    std::string bytes = encoded(link);
    size_t info = 0x4C;
    // The header is 0x24 bytes instead of 0x1C, which makes room for two more offsets; the one at
    // 28 leads to the wide base path.
    EXPECT_EQ(readU32(bytes, info + 4), 0x24u);
    uint32_t basePath = readU32(bytes, info + 16);
    // The e-acute becomes the single byte E9 and the character without a code becomes "?", so this
    // form alone could not give the path back.
    EXPECT_EQ(bytes.substr(info + basePath, 10), std::string("C:\\\xE9?.exe\0", 10));  // the code-page form
    uint32_t wide = readU32(bytes, info + 28);
    std::string units = u16('C') + u16(':') + u16('\\') + u16(0xE9) + u16(0x65E5) + u16('.') + u16('e') + u16('x') +
                        u16('e') + u16(0);
    EXPECT_EQ(bytes.substr(info + wide, units.size()), units);
}

// Each prefix sits in a buffer of exactly its size, so a read past it is a sanitizer report.
TEST(HostShellLink, EveryCutOfAValidLinkIsRefused) {
    for (const ShellLink& link : {everyField(), nonAscii()}) {
        std::string bytes = encoded(link);
        // Stops one short of the full length, as the whole link is valid. The longest cut loses
        // just the last byte of the closing zero block and must be refused too.
        for (size_t n = 0; n < bytes.size(); ++n) {
            // At n = 0 one byte is still allocated, but the view passed on is empty.
            std::unique_ptr<char[]> cut(new char[n == 0 ? 1 : n]);
            std::memcpy(cut.get(), bytes.data(), n);
            ShellLink read;
            host::Result r = host::decodeShellLink(std::string_view(cut.get(), n), read);
            ASSERT_EQ(r.code, host::kErrorInvalidData) << "cut at " << n << " of " << bytes.size();
            EXPECT_NE(r.message.find("shell link: "), std::string::npos) << r.message;
        }
    }
}

// One way to spoil a valid link: apply changes a copy of its bytes in place, and says is a piece
// of text that the error message must contain.
struct Damage {
    const char* name;
    void (*apply)(std::string& bytes);
    const char* says;
};

// Offsets into the link of damagedBase(): header 0x4C bytes, then the link info.
constexpr size_t kInfo = 0x4C;

// With arguments as its one text, the bytes right after the link info are the count of the
// arguments, and the damages rely on that. Other tests use it as a plain valid link, so a new
// field here would move the offsets in kDamages.
ShellLink damagedBase() {
    ShellLink link;
    link.target = "C:\\a.exe";
    link.arguments = "-x";
    return link;
}

// The link info begins with its own size, so adding that gives its end: 76 + 55 = 131 for
// damagedBase(). Call it before that size is overwritten.
size_t afterInfo(const std::string& b) { return kInfo + readU32(b, kInfo); }

// The closing zero block takes the last four bytes, hence size() - 4 in the entries for extra
// blocks. Turning its 0 into 5 gives a block too small for its own 8-byte start, while a huge
// number claims bytes beyond the end.
const Damage kDamages[] = {
    {"header size", [](std::string& b) { writeU32(b, 0, 0x4D); }, "header size is wrong"},
    {"class identifier", [](std::string& b) { b[19] = 0x47; }, "class identifier"},
    {"negative link info size", [](std::string& b) { writeU32(b, kInfo, 0xFFFFFFF0u); }, "runs past the end"},
    {"link info smaller than its header", [](std::string& b) { writeU32(b, kInfo, 0x10); }, "size is impossible"},
    {"link info header size", [](std::string& b) { writeU32(b, kInfo + 4, 0x20); }, "header size is impossible"},
    {"long header larger than the info", [](std::string& b) { writeU32(b, kInfo + 4, 0x1000); }, "impossible"},
    {"volume outside", [](std::string& b) { writeU32(b, kInfo + 12, 0x7FFFFFFF); }, "volume"},
    {"volume too large", [](std::string& b) { writeU32(b, kInfo + 0x1C, 0x200); }, "volume"},
    {"base path outside", [](std::string& b) { writeU32(b, kInfo + 16, 0xFFFFFFFFu); }, "outside"},
    {"base path unterminated",
     [](std::string& b) {
         // Both zeros have to go: with the base path's terminator alone changed, the path would
         // still end at the suffix's zero byte, inside the link info.
         size_t end = afterInfo(b);
         b[end - 1] = 'x';  // the suffix
         b[end - 2] = 'x';  // the base path's terminator
     },
     "runs past its end"},
    {"string count too large", [](std::string& b) { b.replace(afterInfo(b), 2, u16(0xFFFF)); }, "arguments runs past"},
    {"string not UTF-16", [](std::string& b) { b.replace(afterInfo(b) + 2, 2, u16(0xDC00)); }, "not UTF-16"},
    {"item list past the end",
     [](std::string& b) {
         // The item list sits between the header and the link info, so its flag is set and a
         // length of 0x7FFF goes in right at kInfo, far more than the bytes that follow.
         writeU32(b, 20, readU32(b, 20) | kHasIdList);
         b.insert(kInfo, u16(0x7FFF));
     },
     "item list runs past the end"},
    {"extra block too small", [](std::string& b) { writeU32(b, b.size() - 4, 5); }, "impossible size"},
    {"extra block past the end", [](std::string& b) { writeU32(b, b.size() - 4, 0x7FFFFFFF); }, "runs past"},
    {"terminal block missing", [](std::string& b) { b.resize(b.size() - 4); }, "no terminal block"},
};

TEST(HostShellLink, DamagedLinksAreRefusedWithWhatIsWrong) {
    std::string valid = encoded(damagedBase());
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        std::string bytes = valid;
        d.apply(bytes);
        // The copy has exactly the size of the damaged bytes, so that a sanitizer can see a read
        // past the end.
        std::unique_ptr<char[]> exact(new char[bytes.size()]);
        std::memcpy(exact.get(), bytes.data(), bytes.size());
        ShellLink read;
        // A refused link must leave the caller's object alone, which the last check of the loop
        // confirms.
        read.target = "unchanged";
        host::Result r = host::decodeShellLink(std::string_view(exact.get(), bytes.size()), read);
        EXPECT_EQ(r.code, host::kErrorInvalidData);
        EXPECT_NE(r.message.find(d.says), std::string::npos) << r.message;
        EXPECT_EQ(read.target, "unchanged");
    }
}

// A link as another program may write it: an item list before the link info, a path split into
// base and suffix, texts in the Western code page, an extra data block, an unknown show command.
TEST(HostShellLink, ReadsTheOptionalPartsOfLinksMadeElsewhere) {
    // kIsUnicode is left out, so the texts below are single bytes in the code page and their
    // counts are bytes.
    std::string header = u32(0x4C) + kClassId + u32(kHasIdList | kHasLinkInfo | kHasName | kHasArguments) +
                         zeros(32) + u32(2) /* icon */ + u32(2) /* show minimized */ + zeros(12);
    // The list's length of 8 covers the item and the terminator but not itself, while the item's 6
    // includes its own two length bytes.
    std::string idList = u16(6 + 2) + u16(6) + "abcd" + u16(0);  // one item, then the terminator
    std::string volume = u32(0x14) + u32(3) + u32(0x1234) + u32(0x10) + std::string("VOL\0", 4);
    std::string basePath("C:\\Users\\\xE9\0", 11);  // e-acute in the code page
    std::string suffix("x.txt\0", 6);
    // The offsets come to 28, 48 and 59, and the total size to 59 + 6 = 65.
    uint32_t volumeAt = 0x1C, baseAt = volumeAt + 0x14, suffixAt = baseAt + 11;
    std::string info = u32(suffixAt + 6) + u32(0x1C) + u32(1) + u32(volumeAt) + u32(baseAt) + u32(0) + u32(suffixAt) +
                       volume + basePath + suffix;
    std::string name = u16(5) + "Notes";
    std::string arguments = u16(3) + "\x80 a";  // the euro sign in the code page
    // The block's size of 0x10 includes the size field and the signature, leaving 8 bytes of data
    // to step over before the closing zero.
    std::string block = u32(0x10) + u32(0xA0000003) + zeros(8);
    std::string bytes = header + idList + info + name + arguments + block + u32(0);

    ShellLink read;
    host::Result r = host::decodeShellLink(bytes, read);
    ASSERT_TRUE(r.ok()) << r.message;
    // Base and suffix are joined directly with no separator added, and the E9 byte comes out as
    // UTF-8.
    EXPECT_EQ(read.target, "C:\\Users\\\xC3\xA9x.txt");
    EXPECT_EQ(read.description, "Notes");
    EXPECT_EQ(read.arguments, "\xE2\x82\xAC a");
    EXPECT_EQ(read.iconIndex, 2);
    // The stored 2 is read as the normal show command, although encoding refuses that same value
    // in LinksThatCannotBeWrittenAreRefused.
    EXPECT_EQ(read.showCommand, host::kShowNormal);
    EXPECT_FALSE(read.runAsAdministrator);
    EXPECT_TRUE(read.workingDirectory.empty());
}

TEST(HostShellLink, LinksThatCannotBeWrittenAreRefused) {
    struct Case {
        const char* name;
        void (*spoil)(ShellLink& link);
    };
    // C3 opens a two-byte UTF-8 form but "(" cannot continue it, and C0 AF is a slash spelled in
    // two bytes. A description of 65536 units does not fit the 16-bit count.
    const Case cases[] = {
        {"no target", [](ShellLink& l) { l.target.clear(); }},
        {"target not UTF-8", [](ShellLink& l) { l.target = "C:\\\xC3("; }},
        {"zero byte in the arguments", [](ShellLink& l) { l.arguments = std::string("a\0b", 3); }},
        {"overlong form in the description", [](ShellLink& l) { l.description = "\xC0\xAF"; }},
        {"description too long", [](ShellLink& l) { l.description = std::string(65536, 'd'); }},
        {"unknown show command", [](ShellLink& l) { l.showCommand = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellLink link = damagedBase();
        c.spoil(link);
        std::string bytes = "unchanged";
        EXPECT_EQ(host::encodeShellLink(link, bytes).code, host::kErrorInvalidParameter);
        EXPECT_EQ(bytes, "unchanged");
    }
    // 65535 is the largest count that 16 bits hold, so this length must still be accepted.
    ShellLink longest = damagedBase();
    longest.description = std::string(65535, 'd');
    std::string bytes;
    EXPECT_TRUE(host::encodeShellLink(longest, bytes).ok());
}

TEST(HostShellLink, SavingNeedsTheFolderAndReplacesAnOldLink) {
    ScopedMachineRoot root;
    ShellLink link = damagedBase();
    host::Result r = host::saveShellLink("C:\\Missing\\a.lnk", link);
    EXPECT_EQ(r.code, host::kErrorPathNotFound);
    EXPECT_NE(r.message.find("C:\\Missing\\a.lnk"), std::string::npos) << r.message;
    // The failed save must not create the folder on its way.
    EXPECT_FALSE(host::pathExists("C:\\Missing"));

    ostra_test::writeNativeFile(root.path() + "/drive_c/Links/a.lnk", "an older file");
    ASSERT_TRUE(host::saveShellLink("C:\\Links\\a.lnk", link).ok());
    ShellLink read;
    // The name is given in other letter case to show that the lookup ignores case.
    ASSERT_TRUE(host::loadShellLink("c:\\links\\A.LNK", read).ok());
    EXPECT_EQ(read, link);
    std::vector<host::DirectoryEntry> entries;
    ASSERT_TRUE(host::listDirectory("C:\\Links", "*", entries).ok());
    EXPECT_EQ(entries.size(), 1u);  // no temporary file left beside it

    EXPECT_EQ(host::loadShellLink("C:\\Links\\none.lnk", read).code, host::kErrorFileNotFound);
    // These 10 bytes are fewer than the 76 of a header, and the message must put the file's path
    // before the decoder's text.
    ostra_test::writeNativeFile(root.path() + "/drive_c/Links/text.lnk", "not a link");
    r = host::loadShellLink("C:\\Links\\text.lnk", read);
    EXPECT_EQ(r.code, host::kErrorInvalidData);
    EXPECT_NE(r.message.find("C:\\Links\\text.lnk: the header is cut short"), std::string::npos) << r.message;
}

}  // namespace
