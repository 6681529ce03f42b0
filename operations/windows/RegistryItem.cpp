/*
 * Fills the record that registry searches and key deletions pass around in lists, and checks at
 * build time that such lists may hold it.
 */
#include "operations/windows/RegistryItem.h"

#include "support/containers/GrowableArray.h"
#include "support/strings/CString.h"

static_assert(GrowableArray<RegistryItem>::kPlainKind, "lists of registry items are grown byte for byte");

bool RegistryItem::set(const char* path, const char* placeName) {
    // Both copies run before the results are combined, so place is filled even when the path was
    // cut.
    const bool pathWhole = copyWhole(keyPath, path, kKeyPathSize);
    const bool placeWhole = copyWhole(place, placeName, kPlaceSize);
    return pathWhole && placeWhole;
}
