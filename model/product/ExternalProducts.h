// How an ExternalLegacyApplication element asks for its product to be found: the one reading of
// its Details that the search for earlier installations and the external uninstallation share.
#pragma once

#include <cstdint>

#include "support/strings/TextSplitting.h"

namespace external_products {

// The words of Details, by their bit in matchListMask's answer.
constexpr const char* kDetailWords = "substring;x86";
constexpr uint64_t kBySubstring = 1;
constexpr uint64_t kThirtyTwoBit = 2;
// The flags every external product is searched and removed with; bit 0 selects the 32-bit view.
constexpr int32_t kExternalFlags = 2;
constexpr int32_t kThirtyTwoBitView = 1;

struct Search {
    // The flags of the uninstall entries' view to search and remove in.
    int32_t flags;
    // The element's text is part of a product's name (with its Publisher) rather than one entry's key.
    bool bySubstring;
};

inline Search searchOf(const char* details) {
    const uint64_t words = matchListMask(details, kDetailWords, ';');
    return {kExternalFlags | ((words & kThirtyTwoBit) != 0 ? kThirtyTwoBitView : 0), (words & kBySubstring) != 0};
}

}  // namespace external_products
