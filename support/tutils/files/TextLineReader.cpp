/*
 * Gathers the bytes of a C stream into one growing heap buffer and hands out a line at a time. The
 * buffer is reused by each call, and a failure is remembered, so that later calls give null
 * without touching the stream.
 */
#include "support/tutils/files/TextLineReader.h"

namespace {

constexpr int64_t kFirstCapacity = 256;

}  // namespace

bool TextLineReader::grow() {
    const int64_t capacity = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
    void* grown = heapReallocate(buffer_.get(), static_cast<size_t>(capacity));
    if (grown == nullptr) return false;
    (void)buffer_.release();
    // The old pointer was let go above because the reallocation already disposed of its block;
    // reset would otherwise free it a second time.
    buffer_.reset(static_cast<char*>(grown));
    capacity_ = capacity;
    return true;
}

char* TextLineReader::next() {
    length_ = 0;
    ended_ = false;
    if (file_ == nullptr || failed_) return nullptr;
    bool any = false;
    bool ended = false;
    for (;;) {
        const int c = std::getc(file_);
        if (c == EOF) break;
        any = true;
        if (c == '\n') {
            ended = true;
            break;
        }
        // Room for this byte and the terminator.
        if (length_ + 2 > capacity_ && !grow()) {
            failed_ = true;
            return nullptr;
        }
        buffer_[length_++] = static_cast<char>(c);
    }
    // getc gives EOF for an error as well as for the end, so a partly read line is dropped here.
    if (std::ferror(file_)) {
        failed_ = true;
        return nullptr;
    }
    if (!any) return nullptr;
    // An empty first line stored no byte, so there is no buffer yet for its terminator.
    if (capacity_ == 0 && !grow()) {
        failed_ = true;
        return nullptr;
    }
    // The CR goes only when a line feed followed it; a last line "a\r" keeps its CR.
    if (ended && length_ > 0 && buffer_[length_ - 1] == '\r') --length_;
    ended_ = ended;
    buffer_[length_] = '\0';
    return buffer_.get();
}
