#include "model/ActionLogFirstLine.h"

#include <cctype>
#include <cerrno>

FirstLineRead readFirstLinePath(std::FILE* file, char (&path)[InstallerFileUtils::kPathBufferSize]) {
    constexpr int64_t kKept = InstallerFileUtils::kMaxPathCharacters;
    errno = 0;
    int64_t position = 0;
    // Behind the last character that is not white space.
    int64_t end = 0;
    int c = 0;
    while ((c = std::getc(file)) != EOF) {
        if (c == '\n') break;
        // Trailing white space may run on past the room; text beyond it cannot.
        if (std::isspace(c) == 0) {
            if (position >= kKept) return FirstLineRead::kTooLong;
            end = position + 1;
        }
        if (position < kKept) path[position] = static_cast<char>(c);
        ++position;
    }
    if (std::ferror(file) != 0) return FirstLineRead::kFailed;
    if (c == EOF && position == 0) {
        errno = 0;
        return FirstLineRead::kFailed;
    }
    path[end] = '\0';
    return FirstLineRead::kRead;
}
