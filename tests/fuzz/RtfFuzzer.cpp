// Feeds the RTF converter the rich texts a payload carries. The first byte chooses the mode
// (its value modulo 3), the second the wrap width (modulo 121; 0 for none), the third whether a
// recording callback is set (bit 0). The rest is the text, up to a NUL; what follows the NUL, up
// to the next, is a second text for the same converter, which otherwise converts the first one
// twice.
//
// Whatever the text: there is a result exactly when the braces balance; with a width, a line
// longer than the width is a single run; in mode 0 the text ends with the attributes off; the
// callback gets finish once for a result and nothing after it, and, without a wrap, exactly the
// output's bytes less the paragraph breaks' line feeds, in whole characters; the same text
// converts to the same result again.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzChecks.h"
#include "textui/rtf/RtfToText.h"

namespace {

constexpr size_t kHeader = 3;
constexpr size_t kMaxInput = size_t{16} << 20;

// Converts and checks; the result, or null.
const char* convertAndCheck(RtfToText& converter, fuzz::RecordingCallback* callback, const std::string& text,
                            int32_t mode, int32_t width) {
    if (callback != nullptr) callback->clear();
    const char* result = converter.convert(text.c_str(), mode, width);
    fuzz::checkRtfResult(text.c_str(), result);
    if (callback != nullptr) fuzz::checkRtfFinish(*callback, result);
    if (result == nullptr) return nullptr;
    fuzz::checkRtfWrap(result, width);
    if (mode == RtfToText::kModeEscapes) fuzz::checkRtfEscapesEnd(result, width);
    if (callback != nullptr && width == 0) fuzz::checkRtfCallback(*callback, result);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader || size > kMaxInput) return 0;
    const int32_t mode = data[0] % 3;
    const int32_t width = data[1] % 121;
    const char* begin = reinterpret_cast<const char*>(data) + kHeader;
    const char* end = reinterpret_cast<const char*>(data) + size;
    const char* nul = static_cast<const char*>(std::memchr(begin, '\0', static_cast<size_t>(end - begin)));
    const std::string text(begin, nul != nullptr ? nul : end);
    const std::string second = nul != nullptr ? std::string(nul + 1, std::find(nul + 1, end, '\0')) : text;

    RtfToText converter;
    fuzz::RecordingCallback recording;
    fuzz::RecordingCallback* callback = (data[2] & 1) != 0 ? &recording : nullptr;
    converter.setCallback(callback);
    const char* first = convertAndCheck(converter, callback, text, mode, width);
    const std::string firstResult = first != nullptr ? first : "";
    const bool firstConverted = first != nullptr;
    // The second conversion replaces the buffer of the first.
    const char* again = convertAndCheck(converter, callback, second, mode, width);
    if (second == text && (firstConverted != (again != nullptr) || (again != nullptr && firstResult != again)))
        fuzz::fail("RTF: the same text converts to another result");
    return 0;
}
