/*
 * Owns one heap-allocated file stream: opening replaces it, printed bytes go straight to it, and
 * closing deletes it.
 */
#include "support/console/PFileConsole.h"

#include <new>

#include "support/errors/ErrorChain.h"
#include "support/streams/PFileStream.h"

PFileConsole::~PFileConsole() {
    delete stream_;
}

void PFileConsole::Open(ErrorChain** error, const char* fileName, uint32_t flags) {
    ErrorChain::release(error);
    // Frees the previous stream first, since the assignment below would otherwise leak it.
    Close(nullptr);
    stream_ = new (std::nothrow) PFileStream();
    if (stream_ == nullptr) {
        ErrorChain::assign(error, ErrorChain::outOfMemory());
        return;
    }
    stream_->Create(error, fileName, flags);
}

void PFileConsole::Close(ErrorChain** error) {
    ErrorChain::release(error);
    if (stream_ == nullptr) return;
    if (stream_->GetOpenCount() > 0) stream_->Close(nullptr);
    delete stream_;
    // Null keeps the destructor or a second close from deleting the same stream again.
    stream_ = nullptr;
}

void PFileConsole::Write(const char* bytes, int32_t length) {
    // A console whose file could not be created drops its lines before any work is done.
    if (!IsOpen() || length <= 0) return;
    stream_->Write(nullptr, bytes, length, nullptr);
}

bool PFileConsole::IsOpen() const {
    // Both tests are needed: a failed creation leaves a stream attached that is not open.
    return stream_ != nullptr && stream_->GetOpenCount() != 0;
}
