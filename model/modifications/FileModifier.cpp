#include "model/modifications/FileModifier.h"

#include <cerrno>

#include "host/Result.h"
#include "model/modifications/ModificationSource.h"
#include "support/tutils/files/Paths.h"

namespace {

// The new text goes to the replacement in pieces of about this size.
constexpr size_t kFlushSize = 64 * 1024;

}  // namespace

// Binary mode, with the reader taking the CR off a CR LF: the lines the platform's text mode
// gives, a lone CR kept.
FileModifier::FileModifier(const char* target)
    : file_(target != nullptr ? fopenUtf8(target, "rb") : nullptr), reader_(file_) {
    if (target == nullptr) {
        fault_ = "no target";
        return;
    }
    if (file_ == nullptr) {
        failWith(host::Result::fromErrno(errno));
        return;
    }
    if (!failWith(replacement_.begin(target))) return;
    ready_ = true;
}

FileModifier::~FileModifier() {
    if (file_ != nullptr) std::fclose(file_);
}

bool FileModifier::failWith(const host::Result& result) {
    if (result.ok()) return true;
    // The caller names the target.
    fault_ = host::errorText(result.code);
    ready_ = false;
    return false;
}

bool FileModifier::flush(bool force) {
    if (pending_.empty() || (!force && pending_.size() < kFlushSize)) return true;
    const bool written = failWith(replacement_.write(pending_.data(), pending_.size()));
    pending_.clear();
    return written;
}

int32_t FileModifier::apply(const ModificationSource& source) { return walk(source, false); }

int32_t FileModifier::revert(const ModificationSource& source) { return walk(source, true); }

int32_t FileModifier::walk(const ModificationSource& source, bool reverting) {
    // The reader and the replacement serve one walk.
    if (!ready_ || walked_) return kFailed;
    walked_ = true;
    int32_t done = 0;
    for (int32_t pair = 0; pair < source.pairCount() && ready_; ++pair) {
        const StringList& anchors = source.anchors(pair);
        const StringList& inserts = source.inserts(pair);
        window_.writeLines(pending_);
        // The target ends before an anchor block could fit: no later pair but one with an
        // empty anchor block could be done, and none is looked for.
        if (!window_.readLines(reader_, anchors.count())) break;
        for (;;) {
            if (window_.equals(anchors)) {
                window_.writeLines(pending_);
                window_.clear();
                if (!reverting) {
                    inserts.writeLines(pending_);
                    ++done;
                } else if (window_.readLines(reader_, inserts.count())) {
                    if (!window_.equals(inserts)) window_.writeLines(pending_);
                    window_.clear();
                    ++done;
                }
                // Lines read short of the insert block stay in the window, to be written.
                break;
            }
            pending_ += window_.line(0);
            pending_ += StringList::kLineEnd;
            window_.dropFirst();
            // The end of the target: this pair is not done.
            if (!window_.readLineAt(reader_, window_.present())) break;
            if (!flush(false)) break;
        }
        if (!flush(false)) break;
    }
    window_.writeLines(pending_);
    window_.clear();
    while (ready_) {
        const char* text = reader_.next();
        if (text == nullptr) break;
        pending_.append(text, static_cast<size_t>(reader_.length()));
        pending_ += StringList::kLineEnd;
        if (!flush(false)) break;
    }
    if (reader_.failed()) {
        fault_ = "the target could not be read to its end";
        ready_ = false;
    }
    if (!ready_ || !flush(true)) return kFailed;
    // The target is closed before its replacement takes its place.
    std::fclose(file_);
    file_ = nullptr;
    if (!failWith(replacement_.commit())) return kFailed;
    return done == source.pairCount() ? kDone : kIncomplete;
}
