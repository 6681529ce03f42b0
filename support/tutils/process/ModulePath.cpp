/*
 * Asks the host for an executable's path and hands it over whole or not at all; the directory is
 * that same path cut in place.
 */
#include "support/tutils/process/ModulePath.h"

#include <cstring>
#include <string>

#include "host/Module.h"
#include "support/strings/CString.h"

bool getModuleFileName(char* buffer, int32_t size, uint32_t processId) {
    if (buffer == nullptr || size <= 0) return false;
    buffer[0] = '\0';
    std::string path;
    host::Result found = processId == 0 ? host::modulePath(path) : host::processModulePath(processId, path);
    // The terminator needs a byte too: "/opt/x" has 6 characters and needs a size of 7.
    if (!found.ok() || path.size() >= static_cast<size_t>(size)) return false;
    copyBounded(buffer, path.c_str(), size);
    return true;
}

bool getModuleDirectory(char* buffer, int32_t size) {
    if (!getModuleFileName(buffer, size, 0)) return false;
    char* slash = std::strrchr(buffer, '/');
    char* backslash = std::strrchr(buffer, '\\');
    char* last = slash > backslash ? slash : backslash;
    // Without any separator the text stays as it is.
    if (last != nullptr) last[1] = '\0';
    return true;
}
