#include "support/tutils/threads/ThreadTagTracking.h"

namespace TUtils {

void mergeTagTable(const TagTable& source, TagTable& target) {
    if (&source == &target) return;
    for (const TagTable::Entry& entry : source) {
        TagTable::Position position = target.insert(entry.key(), entry.value());
        // A key that was there already keeps its entry; the newer text replaces the older.
        if (position.valid()) position.entry().value() = entry.value();
    }
}

}  // namespace TUtils
