#pragma once

// The comparison of two machine snapshots (one line an entry: its id, a tab, what it holds), as
// the machine tool's diff prints it and the end-to-end tests read it.

#include <fstream>
#include <map>
#include <string>

namespace snapshots {

// The entries of a snapshot file by id; false when it cannot be read.
inline bool readEntries(const std::string& path, std::map<std::string, std::string>& entries) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        entries[line.substr(0, tab)] = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    }
    return true;
}

// What an entry holds, cut to what a line of the diff shows.
inline std::string shortened(const std::string& text) {
    constexpr size_t kShown = 160;
    if (text.size() <= kShown) return text;
    return text.substr(0, kShown) + "... (" + std::to_string(text.size()) + " characters)";
}

// The differences by id, each the diff's text of it: "removed: ", "changed: " with the text it
// was and is now, or "added: ", ending in a line end.
inline std::map<std::string, std::string> differences(const std::map<std::string, std::string>& before,
                                                      const std::map<std::string, std::string>& after) {
    std::map<std::string, std::string> found;
    for (const auto& [id, was] : before) {
        const auto now = after.find(id);
        if (now == after.end()) {
            found[id] = "removed: " + id + "\t" + shortened(was) + "\n";
        } else if (now->second != was) {
            found[id] = "changed: " + id + "\n    was: " + shortened(was) + "\n    now: " + shortened(now->second) + "\n";
        }
    }
    for (const auto& [id, now] : after)
        if (before.count(id) == 0) found[id] = "added: " + id + "\t" + shortened(now) + "\n";
    return found;
}

}  // namespace snapshots
