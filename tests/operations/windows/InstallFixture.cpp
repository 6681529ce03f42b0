/*
 * Turns a description and product files into a JSON specification, has the packer make a payload
 * of it, and starts a real back end on the result. load() comes first: it creates the machine's
 * drive and wini_, which messages() dereferences. After a run, contents(), records() and
 * backupRecords() work on the files left under the machine root, taking the action log and the
 * backup apart by their layout instead of asking the back end. What cannot be packed, loaded or
 * parsed is added as a test failure where it is found.
 */
#include "operations/windows/InstallFixture.h"

#include <filesystem>

#include "common/ShownChain.h"
#include "operations/BackupFile.h"
#include "support/errors/ErrorChain.h"

#include "model_common/MessageTexts.h"

namespace ostra_test {

namespace {

// Going through unsigned char keeps bytes from 0x80 up from becoming negative indices: 0xE9 gives
// digits[14] and digits[9], "e9".
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A duplicate entry returns early, so its content and name are not used. In the name only
// backslashes are escaped; alias and duplicateOf go in as they are and must need no JSON escaping.
std::string fileJson(const ProductFile& file) {
    if (!file.duplicateOf.empty()) {
        return "{\"alias\": \"" + file.alias + "\", \"duplicate_of\": \"" + file.duplicateOf + "\"}";
    }
    std::string named;
    if (!file.name.empty()) {
        named = ", \"name\": \"";
        for (char c : file.name) named += c == '\\' ? std::string("\\\\") : std::string(1, c);
        named += "\"";
    }
    return "{\"alias\": \"" + file.alias + "\", \"hex\": \"" + hex(file.content) + "\"" + named + "}";
}

// The caller checks that at + count lies within the bytes, and count is at most 8. The bytes 05 01
// read with count 2 give 0x05 | 0x01 << 8 = 261.
uint64_t littleEndian(const std::string& bytes, size_t at, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value |= uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

}  // namespace

// Both arguments are pasted in as raw XML, fileSets inside its element and more as siblings after
// it, so the caller escapes any text in them.
std::string InstallFixture::description(const std::string& fileSets, const std::string& more) {
    return "<OstraGroupInstallation><ProductDesc><Fullname>Test Product</Fullname></ProductDesc>"
           "<Installation><Uninstall><InstallLogFile>C:\\App\\install.log</InstallLogFile>"
           "<InstallBackupFile>C:\\App\\install.bak</InstallBackupFile>"
           "<UninstallXmlFile>C:\\App\\uninstall.xml</UninstallXmlFile></Uninstall></Installation>"
           "<InstallerControlVariables><InstallError>INSTALL_ERROR</InstallError>"
           "<ShouldUninstall>REMOVE_EARLIER</ShouldUninstall></InstallerControlVariables>"
           "<DefValues><Value Name=\"APP\" DataType=\"value\">C:\\App</Value></DefValues>"
           "<FileSets>" +
           fileSets + "</FileSets>" + more + "</OstraGroupInstallation>";
}

bool InstallFixture::load(const std::string& xml, const std::vector<ProductFile>& files, const std::string& packerKeys) {
    // The description travels as hex like the product files, so its quotes and backslashes need no
    // escaping in the JSON.
    std::string json = "{\"installer_files\": [" + fileJson({"install.xml", xml, ""}) + "], \"product_files\": [";
    for (size_t i = 0; i < files.size(); ++i) json += (i > 0 ? ", " : "") + fileJson(files[i]);
    json += "]";
    // packerKeys is a bare list of JSON members without braces; the comma before it is added here.
    if (!packerKeys.empty()) json += ", " + packerKeys;
    json += "}";
    std::string bytes, layout, message;
    if (!workspace_.pack(json, bytes, layout, message)) {
        ADD_FAILURE() << message;
        return false;
    }
    workspace_.writeFile("setup.bin", bytes);
    // The machine's drive, as every machine has it.
    std::filesystem::create_directories(native(""));
    wini_ = std::make_unique<InstallingWini>(0, 0, 0);
    wini_->setDebugLog(&log_, 3);
    ScopedErrorChain error;
    wini_->init(error.out(), (workspace_.path() + "/setup.bin").c_str(), 0, Installer::kInitBackup);
    if (!error) wini_->loadPayload(error.out());
    if (error) {
        ADD_FAILURE() << shownChain(error.get());
        return false;
    }
    // A result other than 0 from any of the three stops the chain, so the later steps do not run
    // on a description that was only partly read.
    if (wini_->readFileSets() != 0 || wini_->readControlVariables() != 0 || wini_->initVariables(nullptr) != 0) {
        ADD_FAILURE() << "the description could not be read";
        return false;
    }
    // Drops what the start-up logged, so that a test finds only the lines of its own run.
    log_.clear();
    return true;
}

std::string InstallFixture::contents(const std::string& underC) const {
    return readNativeFile(native(underC)).value_or("<missing>");
}

std::vector<std::string> InstallFixture::records(const std::string& path, std::vector<std::string>* header,
                                                 bool nativePath) const {
    const std::string text = readNativeFile(nativePath ? path : native(path)).value_or("");
    const std::vector<std::string> lines = CapturedLog::splitLines(text);
    // Filled before the block is checked, so the caller gets up to two lines even when the log is
    // then refused.
    if (header != nullptr) header->assign(lines.begin(), lines.begin() + std::min<size_t>(2, lines.size()));
    if (lines.size() < 3 || lines[2].rfind("NUMVARS\t", 0) != 0) {
        ADD_FAILURE() << path << " has no variables block";
        return {};
    }
    // The first three lines and the variables are skipped: "NUMVARS\t2" gives 3 + 2 = 5, the index
    // of the first record. A count beyond the end of the log is clamped below and leaves no
    // records.
    const size_t first = 3 + std::stoul(lines[2].substr(8));
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(std::min(first, lines.size())),
                                    lines.end());
}

// After the header each record is a 2-byte name length that includes a terminator, the name, an
// 8-byte size, a 4-byte checksum and the contents. The checksum is handed on, not verified.
std::vector<BackupRecord> InstallFixture::backupRecords(const std::string& path, bool nativePath) const {
    const std::string bytes = readNativeFile(nativePath ? path : native(path)).value_or("");
    if (bytes.compare(0, BackupFile::kHeaderSize, std::string(BackupFile::kHeaderLine, BackupFile::kHeaderSize)) != 0) {
        ADD_FAILURE() << path << " has no backup header";
        return {};
    }
    std::vector<BackupRecord> found;
    for (size_t at = BackupFile::kHeaderSize; at + 2 <= bytes.size();) {
        const size_t nameLength = littleEndian(bytes, at, 2);
        // The closing record has length 1, just the terminator, and counts as such only when it
        // ends the file exactly.
        if (nameLength == 1 && at + 3 == bytes.size()) return found;
        // The 12 bytes are the size and the checksum. For "a.txt" the length is 6, so at moves by
        // 8 to reach them.
        if (nameLength < 2 || at + 2 + nameLength + 12 > bytes.size()) break;
        BackupRecord record;
        record.name = bytes.substr(at + 2, nameLength - 1);
        at += 2 + nameLength;
        const uint64_t size = littleEndian(bytes, at, 8);
        record.checksum = static_cast<uint32_t>(littleEndian(bytes, at + 8, 4));
        at += 12;
        // Comparing with the bytes left, not adding size to at, keeps a huge size from wrapping
        // round and passing.
        if (size > bytes.size() - at) break;
        record.contents = bytes.substr(at, size);
        at += size;
        found.push_back(record);
    }
    // Reached by a broken record as well as by a file that just stops; the records read until then
    // are still returned.
    ADD_FAILURE() << path << " does not end with its closing record";
    return found;
}

std::vector<std::string> InstallFixture::shownTexts() const { return ui_.shownTexts(); }

std::vector<std::string> InstallFixture::messages() const {
    return messageTexts(*wini_->messageList());
}

}  // namespace ostra_test
