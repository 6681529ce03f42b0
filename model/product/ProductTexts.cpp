// The product's texts, read from the parsed description on every call: nothing is cached, so
// a text always shows the variables as they are now.
#include <cstring>

#include "model/Installer.h"
#include "model/product/DescriptionPaths.h"
#include "support/strings/CString.h"
#include "support/strings/String.h"

using namespace description_paths;

namespace {

// The title's full name and version are read into buffers of this size.
constexpr int32_t kScratchSize = 200;

// The text copied as it stands: the whole buffer zero-filled, then at most size - 2 characters.
int32_t copyProductText(const PXML& description, const char* path, char* buffer, int32_t size) {
    if (buffer == nullptr || size < 1) return -1;
    buffer[0] = '\0';
    const char* text = textAt(description, path);
    if (text == nullptr) return -1;
    std::memset(buffer, 0, size_t(size));
    copyBounded(buffer, text, size - 1);
    return 0;
}

}  // namespace

int32_t Installer::GetFullName(char* buffer, int32_t size) {
    return copyProductText(description_, kFullName, buffer, size);
}

int32_t Installer::GetMajorVersion(char* buffer, int32_t size) {
    return copyProductText(description_, kMajorVersion, buffer, size);
}

int32_t Installer::GetWebsite(char* buffer, int32_t size) {
    return copyProductText(description_, kWebsite, buffer, size);
}

int32_t Installer::GetSupportEmail(char* buffer, int32_t size) {
    return copyProductText(description_, kSupportEmail, buffer, size);
}

int32_t Installer::GetInstallHelpURL(char* buffer, int32_t size) {
    return copyProductText(description_, kInstallHelpUrl, buffer, size);
}

int32_t Installer::GetTitle(char* buffer, int32_t size) {
    if (buffer == nullptr) return -1;
    if (const char* title = textAt(description_, kTitle)) {
        if (ExpandString(title, buffer, size, 0) == 0) copyBounded(buffer, title, size);
        return 0;
    }
    char name[kScratchSize];
    if (GetFullName(name, kScratchSize) != 0) {
        copyBounded(buffer, "Unknown title", size);
        return -1;
    }
    copyBounded(buffer, name, size);
    char version[kScratchSize];
    if (GetVersion(version, kScratchSize) == 0) {
        appendBounded(buffer, " - ver. ", size);
        appendBounded(buffer, version, size);
    }
    return 0;
}

int32_t Installer::GetVersion(char* buffer, int32_t size) {
    if (buffer == nullptr || size < 1) return -1;
    buffer[0] = '\0';
    const char* major = textAt(description_, kMajorVersion);
    const char* minor = textAt(description_, kMinorVersion);
    if (major == nullptr || minor == nullptr) return -1;
    copyBounded(buffer, major, size);
    appendBounded(buffer, ".", size);
    appendBounded(buffer, minor, size);
    if (const char* minest = textAt(description_, kMinestVersion)) {
        appendBounded(buffer, ".", size);
        appendBounded(buffer, minest, size);
    }
    buffer[size - 1] = '\0';
    return 0;
}

String* Installer::GetAbortMessage(String* out, int32_t state, int32_t* skip) {
    if (skip != nullptr) *skip = 0;
    if (out != nullptr) out->assign("");
    int32_t messages = findElement(description_, kAbortMessages);
    if (messages < 0) return out;
    // No fallback between them: a description with only Cancel has no text for a busy dialog.
    const char* name = state == kStateBusy ? "AbortBusy" : state == kStateOperation ? "AbortInstall" : "Cancel";
    int32_t message = description_.FindChild(messages, name, -1);
    if (message < 0) return out;
    if (out != nullptr) ExpandToString(description_.GetTag(message)->text, out, 0);
    const char* condition = description_.GetAttribute(message, "Skip");
    if (skip != nullptr && condition != nullptr && *condition != '\0') *skip = EvaluateCondition(condition);
    return out;
}

int32_t Installer::readProductDesc() { return description_.FindTag("ProductDesc", -1) >= 0 ? 0 : -1; }
