// Names with a random part, tried until one is free: temporary files and directories, and the
// names that replacement files get. Used only inside the host layer.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "host/Result.h"

namespace host {

// The random part: this many letters and digits (a-z, 0-9).
constexpr size_t kRandomNameLength = 7;
bool isRandomNameCharacter(char c);

// Tries prefix + a random part + suffix until create makes an entry of that name. create gets
// the name as spelled here and returns false with errno set when it fails; EEXIST means the
// name is taken, and the next one is tried. On any failure path is empty.
using CreateEntry = std::function<bool(const std::string& name)>;
Result createWithUniqueName(std::string_view prefix, std::string_view suffix, const CreateEntry& create,
                            std::string& path);

}  // namespace host
