#include "model/Installer.h"

#include <cstring>

#include "model/dialogs/DialogFieldDesc.h"
#include "support/strings/CString.h"
#include "support/tutils/files/Paths.h"

namespace {

// The variable of every Directory field of the page, in field order.
template <class Visit>
void forEachDirectoryVariable(const DialogDesc& page, Visit visit) {
    for (const DialogFieldDesc& field : page.fields) {
        if (field.type == kFieldDirectory) visit(field.variable);
    }
}

}  // namespace

void Installer::normalizeDirectoryVariables() {
    auto normalize = [this](const char* name) {
        char value[kPathSize] = {};
        const int32_t found = GetVariable(name, value, kPathSize);
        // -3: a variable of an embedded installer (Alias/name), which SetVariable reaches too.
        if (found < 0 && found != -3) return;
        char normalized[kPathSize];
        copyBounded(normalized, value, kPathSize);
        (void)normalizePathInPlace(normalized);
        stripTrailingSeparators(normalized, kPathSize);
        if (std::strcmp(normalized, value) != 0) (void)SetVariable(name, normalized);
    };
    for (const DialogDesc& dialog : dialogs_) {
        forEachDirectoryVariable(dialog, normalize);
        for (const DialogDesc& sub : dialog.subDialogs) forEachDirectoryVariable(sub, normalize);
    }
}
