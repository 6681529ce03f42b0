/*
 * Keeps one temporary directory path for the whole process and creates new temporary files on
 * request. The path sits in a function-local static, so the pointer handed out stays valid until
 * the program ends. Creating a file does not consult that path: the caller puts the directory into
 * the prefix.
 */
#include "support/tutils/files/TempFiles.h"

#include <string>

#include "host/File.h"
#include "host/TemporaryFiles.h"
#include "support/errors/HostError.h"
#include "support/strings/CString.h"

namespace {

constexpr int32_t kTempDirectorySize = 1041;
constexpr char kFallbackTempDirectory[] = "C:\\Temp\\";

struct TempDirectoryCache {
    char text[kTempDirectorySize];

    TempDirectoryCache() {
        std::string directory = host::temporaryDirectory();
        // A path that is too long is dropped whole, because a cut one would name another
        // directory: 1039 characters are kept, 1040 lead to the fallback below.
        copyBounded(text, directory.size() < kTempDirectorySize - 1 ? directory.c_str() : "", kTempDirectorySize);
        if (text[0] == '\0') copyBounded(text, kFallbackTempDirectory, kTempDirectorySize);
    }
};

}  // namespace

const char* getTempDirectory() {
    // Filled once, by whichever thread asks first; the text never changes afterwards.
    static const TempDirectoryCache cache;
    return cache.text;
}

void createTempFile(ErrorChain** error, String& out, const char* pathPrefix, const char* suffix) {
    static const char* const kLocation = "createTempFile";
    // Emptied first, so that every failing return leaves out null.
    out.release();
    if (pathPrefix == nullptr) pathPrefix = "";
    if (suffix == nullptr) suffix = "";
    std::string path;
    host::Result created = host::createTemporaryFile(pathPrefix, suffix, path);
    if (!created.ok()) {
        makeHostError(error, kLocation, created);
        pushError(error, kLocation, -1, "Could not create a temporary file %sXXXXXXX%s", pathPrefix, suffix);
        return;
    }
    out.assign(path.c_str());
    if (out.c_str() == nullptr) {
        // Nobody could ever find the file to remove it.
        host::deleteFile(path);
        makeError(error, kLocation, -1, "Could not keep the name of the temporary file %s", path.c_str());
        return;
    }
    ErrorChain::release(error);
}
