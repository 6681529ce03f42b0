#include "host/ShellLink.h"

#include <cstring>

#include "host/File.h"
#include "host/posix/LinkText.h"

namespace host {

namespace {

// The fixed header: its size and class identifier open every link.
constexpr uint32_t kHeaderSize = 0x4C;
constexpr unsigned char kLinkClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr size_t kClassIdOffset = 4;
constexpr size_t kFlagsOffset = 20;
constexpr size_t kIconIndexOffset = 56;
constexpr size_t kShowCommandOffset = 60;

// The link flags: which parts follow the header.
enum LinkFlag : uint32_t {
    kHasTargetIdList = 0x1,
    kHasLinkInfo = 0x2,
    kHasName = 0x4,
    kHasRelativePath = 0x8,
    kHasWorkingDir = 0x10,
    kHasArguments = 0x20,
    kHasIconLocation = 0x40,
    kIsUnicode = 0x80,
    kRunAsUser = 0x2000,
};

// The link info: where the target lives. The short header has only the code-page path; the
// long one adds offsets of UTF-16 forms.
constexpr uint32_t kLinkInfoShortHeader = 0x1C;
constexpr uint32_t kLinkInfoLongHeader = 0x24;
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr size_t kVolumeIdOffsetField = 12;
constexpr size_t kLocalBasePathOffsetField = 16;
constexpr size_t kCommonPathSuffixOffsetField = 24;
constexpr size_t kLocalBasePathUnicodeOffsetField = 28;
constexpr size_t kCommonPathSuffixUnicodeOffsetField = 32;

// The volume the target lies on: 16 bytes of fixed fields, then its label. A link made here
// names a fixed drive without serial number or label.
constexpr uint32_t kVolumeIdHeader = 0x10;
constexpr uint32_t kDriveFixed = 3;

// A text of the string data is counted in 16 bits.
constexpr size_t kMaxTextUnits = 0xFFFF;

// The extra data ends with a block whose size is below this.
constexpr uint32_t kTerminalBlockLimit = 4;
constexpr uint32_t kSmallestBlock = 8;

void putU16(std::string& out, uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

void setU32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (8 * i)) & 0xFF);
}

void putUtf16(std::string& out, const std::u16string& units) {
    for (char16_t u : units) putU16(out, u);
}

uint32_t getU16(std::string_view b, size_t at) {
    return uint32_t((unsigned char)b[at]) | uint32_t((unsigned char)b[at + 1]) << 8;
}

uint32_t getU32(std::string_view b, size_t at) { return getU16(b, at) | getU16(b, at + 2) << 16; }

// One of the link's texts, in the order the string data holds them.
struct TextField {
    uint32_t flag;
    const char* name;
    std::string ShellLink::*member;
};

constexpr TextField kTextFields[] = {
    {kHasName, "description", &ShellLink::description},
    {kHasRelativePath, "relative path", &ShellLink::relativePath},
    {kHasWorkingDir, "working directory", &ShellLink::workingDirectory},
    {kHasArguments, "arguments", &ShellLink::arguments},
    {kHasIconLocation, "icon location", &ShellLink::iconLocation},
};

Result checkText(const char* field, std::string_view text, std::u16string& units) {
    if (text.find('\0') != std::string_view::npos)
        return Result::error(kErrorInvalidParameter, std::string("shell link ") + field + " holds a zero byte");
    if (!linktext::toUtf16(text, units))
        return Result::error(kErrorInvalidParameter, std::string("shell link ") + field + " is not UTF-8 text");
    if (units.size() > kMaxTextUnits)
        return Result::error(kErrorInvalidParameter, std::string("shell link ") + field + " is too long");
    return Result::success();
}

bool validShowCommand(uint32_t show) {
    return show == kShowNormal || show == kShowMaximized || show == kShowMinimizedNoActive;
}

// The link info of a target: its volume and the path in the code page; for a path beyond ASCII
// also in UTF-16, which is what a reader then takes.
std::string linkInfo(std::string_view target, const std::u16string& targetUnits) {
    bool wide = !linktext::isAscii(target);
    uint32_t headerSize = wide ? kLinkInfoLongHeader : kLinkInfoShortHeader;
    std::string volume;
    putU32(volume, kVolumeIdHeader + 1);
    putU32(volume, kDriveFixed);
    putU32(volume, 0);  // serial number
    putU32(volume, kVolumeIdHeader);  // label offset: the empty label after these fields
    volume += '\0';

    std::string basePath = linktext::toWestern(target);
    basePath += '\0';
    uint32_t volumeAt = headerSize;
    uint32_t basePathAt = volumeAt + uint32_t(volume.size());
    uint32_t suffixAt = basePathAt + uint32_t(basePath.size());
    uint32_t wideBasePathAt = suffixAt + 1;
    uint32_t wideSuffixAt = wideBasePathAt + 2 * uint32_t(targetUnits.size() + 1);

    std::string info;
    putU32(info, 0);  // the size, set below
    putU32(info, headerSize);
    putU32(info, kVolumeIdAndLocalBasePath);
    putU32(info, volumeAt);
    putU32(info, basePathAt);
    putU32(info, 0);  // no network share
    putU32(info, suffixAt);
    if (wide) {
        putU32(info, wideBasePathAt);
        putU32(info, wideSuffixAt);
    }
    info += volume;
    info += basePath;
    info += '\0';  // the empty common path suffix
    if (wide) {
        putUtf16(info, targetUnits);
        putU16(info, 0);
        putU16(info, 0);
    }
    setU32(info, 0, uint32_t(info.size()));
    return info;
}

// Reads a link, saying in problem what is wrong and where when it is not one.
class LinkReader {
public:
    explicit LinkReader(std::string_view bytes) : bytes_(bytes) {}

    bool read(ShellLink& link, std::string& problem) {
        if (!readHeader(link) || !skipTargetIdList() || !readLinkInfo(link) || !readTexts(link) || !readExtraData()) {
            problem = problem_;
            return false;
        }
        return true;
    }

private:
    bool fail(std::string what, size_t at) {
        problem_ = std::move(what) + " at byte " + std::to_string(at);
        return false;
    }

    bool has(size_t at, size_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }

    bool readHeader(ShellLink& link) {
        if (!has(0, kHeaderSize)) return fail("the header is cut short", bytes_.size());
        if (getU32(bytes_, 0) != kHeaderSize) return fail("the header size is wrong", 0);
        if (std::memcmp(bytes_.data() + kClassIdOffset, kLinkClassId, sizeof kLinkClassId) != 0)
            return fail("the class identifier is not a shell link's", kClassIdOffset);
        flags_ = getU32(bytes_, kFlagsOffset);
        link.iconIndex = int32_t(getU32(bytes_, kIconIndexOffset));
        uint32_t show = getU32(bytes_, kShowCommandOffset);
        link.showCommand = validShowCommand(show) ? show : kShowNormal;
        link.runAsAdministrator = (flags_ & kRunAsUser) != 0;
        pos_ = kHeaderSize;
        return true;
    }

    // The shell's item list of the target: items of a 16-bit size each, up to an empty one.
    bool skipTargetIdList() {
        if (!(flags_ & kHasTargetIdList)) return true;
        if (!has(pos_, 2)) return fail("the item list is cut short", pos_);
        size_t listSize = getU16(bytes_, pos_);
        size_t start = pos_ + 2;
        if (!has(start, listSize)) return fail("the item list runs past the end", pos_);
        size_t end = start + listSize;
        for (size_t at = start;;) {
            if (end - at < 2) return fail("the item list has no terminator", at);
            size_t itemSize = getU16(bytes_, at);
            if (itemSize == 0) break;
            if (itemSize < 2 || itemSize > end - at) return fail("an item of the item list has an impossible size", at);
            at += itemSize;
        }
        pos_ = end;
        return true;
    }

    // A zero-terminated string inside the link info [begin, end); wide strings end with a zero unit.
    bool infoString(size_t begin, size_t end, size_t offset, bool wide, std::string& text) {
        size_t at = begin + offset;
        if (offset >= end - begin) return fail("a path of the link info lies outside it", begin);
        if (!wide) {
            size_t zero = bytes_.substr(0, end).find('\0', at);
            if (zero == std::string_view::npos) return fail("a path of the link info runs past its end", at);
            text = linktext::fromWestern(bytes_.substr(at, zero - at));
            return true;
        }
        std::u16string units;
        for (;; at += 2) {
            if (end - at < 2) return fail("a path of the link info runs past its end", begin + offset);
            char16_t u = char16_t(getU16(bytes_, at));
            if (u == 0) break;
            units += u;
        }
        if (!linktext::fromUtf16(units, text))
            return fail("a path of the link info is not UTF-16 text", begin + offset);
        return true;
    }

    // The path at the UTF-16 offset when the info has one, else at the code-page offset; none at 0.
    bool infoPath(size_t begin, size_t end, uint32_t wideOffset, uint32_t offset, std::string& text) {
        if (wideOffset != 0) return infoString(begin, end, wideOffset, true, text);
        if (offset != 0) return infoString(begin, end, offset, false, text);
        return true;
    }

    bool readLinkInfo(ShellLink& link) {
        if (!(flags_ & kHasLinkInfo)) return true;
        size_t begin = pos_;
        if (!has(begin, kLinkInfoShortHeader)) return fail("the link info is cut short", begin);
        uint32_t size = getU32(bytes_, begin);
        uint32_t headerSize = getU32(bytes_, begin + 4);
        if (size < kLinkInfoShortHeader) return fail("the link info's size is impossible", begin);
        if (!has(begin, size)) return fail("the link info runs past the end", begin);
        if (headerSize != kLinkInfoShortHeader && (headerSize < kLinkInfoLongHeader || headerSize > size))
            return fail("the link info's header size is impossible", begin + 4);
        size_t end = begin + size;
        uint32_t infoFlags = getU32(bytes_, begin + 8);
        bool longHeader = headerSize >= kLinkInfoLongHeader;

        // A target that lies only on a network share or only in the item list is passed over.
        if (!(infoFlags & kVolumeIdAndLocalBasePath)) {
            pos_ = end;
            return true;
        }
        uint32_t volumeAt = getU32(bytes_, begin + kVolumeIdOffsetField);
        if (volumeAt >= size || size - volumeAt < 4) return fail("the volume of the link info lies outside it", begin);
        uint32_t volumeSize = getU32(bytes_, begin + volumeAt);
        if (volumeSize < kVolumeIdHeader || volumeSize > size - volumeAt)
            return fail("the volume of the link info has an impossible size", begin + volumeAt);

        // The offsets of the UTF-16 forms exist only in the long header.
        uint32_t wideBasePathAt = longHeader ? getU32(bytes_, begin + kLocalBasePathUnicodeOffsetField) : 0;
        uint32_t wideSuffixAt = longHeader ? getU32(bytes_, begin + kCommonPathSuffixUnicodeOffsetField) : 0;
        std::string basePath, suffix;
        if (!infoPath(begin, end, wideBasePathAt, getU32(bytes_, begin + kLocalBasePathOffsetField), basePath) ||
            !infoPath(begin, end, wideSuffixAt, getU32(bytes_, begin + kCommonPathSuffixOffsetField), suffix))
            return false;
        link.target = basePath + suffix;
        pos_ = end;
        return true;
    }

    bool readTexts(ShellLink& link) {
        bool unicode = (flags_ & kIsUnicode) != 0;
        for (const TextField& field : kTextFields) {
            if (!(flags_ & field.flag)) continue;
            if (!has(pos_, 2)) return fail(std::string("the ") + field.name + " is cut short", pos_);
            size_t count = getU16(bytes_, pos_);
            size_t length = unicode ? 2 * count : count;
            size_t at = pos_ + 2;
            if (!has(at, length)) return fail(std::string("the ") + field.name + " runs past the end", pos_);
            std::string& text = link.*field.member;
            if (unicode) {
                std::u16string units(count, u'\0');
                for (size_t i = 0; i < count; ++i) units[i] = char16_t(getU16(bytes_, at + 2 * i));
                if (!linktext::fromUtf16(units, text))
                    return fail(std::string("the ") + field.name + " is not UTF-16 text", pos_);
            } else {
                text = linktext::fromWestern(bytes_.substr(at, length));
            }
            pos_ = at + length;
        }
        return true;
    }

    bool readExtraData() {
        for (;;) {
            if (!has(pos_, 4)) return fail("the extra data has no terminal block", pos_);
            uint32_t size = getU32(bytes_, pos_);
            if (size < kTerminalBlockLimit) return true;
            if (size < kSmallestBlock) return fail("an extra data block has an impossible size", pos_);
            if (!has(pos_, size)) return fail("an extra data block runs past the end", pos_);
            pos_ += size;
        }
    }

    std::string_view bytes_;
    size_t pos_ = 0;
    uint32_t flags_ = 0;
    std::string problem_;
};

// Decodes the bytes, naming source in the error.
Result decodeFrom(std::string_view source, std::string_view bytes, ShellLink& link) {
    ShellLink read;
    std::string problem;
    if (!LinkReader(bytes).read(read, problem)) {
        std::string detail(source);
        detail += ": " + problem;
        return Result::error(kErrorInvalidData, detail);
    }
    link = std::move(read);
    return Result::success();
}

}  // namespace

bool ShellLink::operator==(const ShellLink& o) const {
    return target == o.target && description == o.description && relativePath == o.relativePath &&
           workingDirectory == o.workingDirectory && arguments == o.arguments && iconLocation == o.iconLocation &&
           iconIndex == o.iconIndex && showCommand == o.showCommand && runAsAdministrator == o.runAsAdministrator;
}

Result encodeShellLink(const ShellLink& link, std::string& bytes) {
    if (link.target.empty()) return Result::error(kErrorInvalidParameter, "shell link without a target");
    std::u16string targetUnits;
    Result r = checkText("target", link.target, targetUnits);
    if (!r.ok()) return r;
    if (!validShowCommand(link.showCommand))
        return Result::error(kErrorInvalidParameter, "shell link show command " + std::to_string(link.showCommand));

    uint32_t flags = kHasLinkInfo | kIsUnicode;
    if (link.runAsAdministrator) flags |= kRunAsUser;
    std::string texts;
    for (const TextField& field : kTextFields) {
        const std::string& text = link.*field.member;
        if (text.empty()) continue;
        std::u16string units;
        r = checkText(field.name, text, units);
        if (!r.ok()) return r;
        flags |= field.flag;
        putU16(texts, uint32_t(units.size()));
        putUtf16(texts, units);
    }

    std::string out;
    putU32(out, kHeaderSize);
    out.append(reinterpret_cast<const char*>(kLinkClassId), sizeof kLinkClassId);
    putU32(out, flags);
    // The target's attributes, times and size are left unknown (zero); the shell reads the
    // target itself when it needs them.
    out.append(4 + 3 * 8 + 4, '\0');
    putU32(out, uint32_t(link.iconIndex));
    putU32(out, link.showCommand);
    out.append(2 + 2 + 4 + 4, '\0');  // no hot key, then the reserved fields
    out += linkInfo(link.target, targetUnits);
    out += texts;
    putU32(out, 0);  // the terminal block of the extra data
    bytes = std::move(out);
    return Result::success();
}

Result decodeShellLink(std::string_view bytes, ShellLink& link) { return decodeFrom("shell link", bytes, link); }

Result saveShellLink(std::string_view linkPath, const ShellLink& link) {
    std::string bytes;
    Result r = encodeShellLink(link, bytes);
    if (!r.ok()) return r;
    r = replaceFileContents(linkPath, bytes);
    // The replacement names its temporary file; the caller knows only the link.
    if (!r.ok()) return Result::error(r.code, linkPath);
    return r;
}

Result loadShellLink(std::string_view linkPath, ShellLink& link) {
    std::string bytes;
    Result r = readFileContents(linkPath, bytes);
    if (!r.ok()) return r;
    return decodeFrom(linkPath, bytes, link);
}

}  // namespace host
