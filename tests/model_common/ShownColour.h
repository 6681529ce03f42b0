// How the engine's tests show a colour in their checks: "0x" and its eight hexadecimal digits,
// opacity first, so an unset colour (0x00FFFFFF) never reads like white (0xFFFFFFFF).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace ostra_test {

inline std::string shownColour(uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", colour);
    return text;
}

}  // namespace ostra_test
