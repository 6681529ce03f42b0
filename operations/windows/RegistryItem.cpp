#include "operations/windows/RegistryItem.h"

#include <cstring>

#include "support/containers/GrowableArray.h"
#include "support/strings/CString.h"

static_assert(GrowableArray<RegistryItem>::kPlainKind, "lists of registry items are grown byte for byte");

namespace {

// Copies the text, cut to the field; false when it was cut.
bool copyWhole(char* field, int32_t size, const char* text) {
    const char* source = text != nullptr ? text : "";
    copyBounded(field, source, size);
    return std::strlen(source) < static_cast<size_t>(size);
}

}  // namespace

bool RegistryItem::set(const char* path, const char* placeName) {
    const bool pathWhole = copyWhole(keyPath, kKeyPathSize, path);
    const bool placeWhole = copyWhole(place, kPlaceSize, placeName);
    return pathWhole && placeWhole;
}
