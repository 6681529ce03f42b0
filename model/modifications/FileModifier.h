// Applies the pairs of a modification source to a target text file, or takes them out again.
//
// The target is read line by line while its new text is written into a replacement of it
// (host::FileReplacement), which takes the target's place only once it is whole: a failure at
// any point (a target that cannot be read, a read-only one, a full disk, a failed rename)
// leaves the target as it was, its mode included. Nothing is copied aside first.
//
// The walk goes through the target once. A window of as many lines as the pair's anchor block
// slides over the target from where the previous pair matched; where it equals the anchor block
// the pair is done, and the next pair is looked for after it. So each anchor block is looked
// for once, each insert block is written at most once, and a pair whose anchor is not found
// (or lies before the previous pair's) is not done. Lines compare byte for byte without their
// line ends; every line written gets CR LF, a last line without a line end included. Lines of
// any length are read, compared and written whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/File.h"
#include "model/modifications/StringList.h"
#include "support/tutils/files/TextLineReader.h"

class ModificationSource;

class FileModifier {
public:
    // What apply and revert give.
    static constexpr int32_t kDone = 0;        // every pair was done
    static constexpr int32_t kFailed = 1;      // an error: the target is as it was
    static constexpr int32_t kIncomplete = 2;  // the target was rewritten, but not every pair was done

    // Opens the target for reading and begins its replacement; a failure is kept for apply or
    // revert to report (fault()).
    explicit FileModifier(const char* target);
    ~FileModifier();
    FileModifier(const FileModifier&) = delete;
    FileModifier& operator=(const FileModifier&) = delete;

    // Writes each pair's insert block after its anchor block.
    int32_t apply(const ModificationSource& source);
    // Drops the insert block after each anchor block found, when the lines there still equal
    // it; lines that differ (changed by the user) are kept, and the pair still counts as done.
    int32_t revert(const ModificationSource& source);

    // Why the last walk gave kFailed (the system's text, without the target); empty otherwise.
    const std::string& fault() const { return fault_; }

private:
    int32_t walk(const ModificationSource& source, bool reverting);
    // Hands the pending text to the replacement when enough has gathered (or always, with
    // force); false after a failed write.
    bool flush(bool force);
    bool failWith(const host::Result& result);

    std::FILE* file_ = nullptr;
    TextLineReader reader_;
    host::FileReplacement replacement_;
    bool ready_ = false;
    bool walked_ = false;
    StringList window_;
    std::string pending_;
    std::string fault_;
};
