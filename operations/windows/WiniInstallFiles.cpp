// The file phase of the installation run, and the writing of one payload entry into a directory
// (extractAlias).
//
// Every change is recorded before it is made: the DIR record before its directories are made,
// the backup record complete before the file it saves is replaced, the FILE record before the
// file is written. Each file is written whole or not at all (a replacement beside it, renamed
// over it), streamed from where the payload holds it, without a wait for the disk per file: the
// fault to survive is a killed process, and the journal then says what was done.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "host/Environment.h"
#include "host/File.h"
#include "host/PathMapping.h"
#include "host/Thread.h"
#include "model/InstallerUI.h"
#include "operations/BackupFile.h"
#include "operations/DeferredCloses.h"
#include "operations/ProgramNames.h"
#include "operations/RunningExecutable.h"
#include "operations/windows/FileInflation.h"
#include "operations/windows/Wini.h"
#include "payload/DecompressManager.h"
#include "payload/Md5.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/Exceptions.h"
#include "support/errors/HostError.h"
#include "support/errors/MessageList.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/strings/TextEditing.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/Paths.h"

namespace {

// An existing file is compared by its digest only below this size; a larger one is different.
constexpr int64_t kLargestCompared = 0x40000000;
// Data of this size or more is not written.
constexpr int64_t kLargestWritten = 0x80000000LL;
// The sizes below which a file's variables are expanded: those of the installation's records
// and of extractAlias. They only choose the files; the expanded text is never cut.
constexpr int32_t kLargestExpanded = 8192;
constexpr int64_t kLargestExtractExpanded = 0x100000;
// The blocks in which an existing file is read for its digest.
constexpr size_t kCompareBlock = 0x10000;
// The debug level from which the writing of each file is logged.
constexpr int32_t kFileDebugLevel = 3;
// The files ahead of the one being written that are inflated on worker threads: at most this many,
// on at most this many threads, into a ring of this size (a file that does not fit in it gets a
// block of its own, and is inflated alone). So the contents the phase holds come to the ring and
// the largest file.
constexpr size_t kMostAhead = 512;
constexpr int32_t kMostInflationThreads = 6;
constexpr int64_t kRingSize = int64_t{16} << 20;
// A worker is started for each this many bytes of the contents to inflate (up to the ring's
// size): a product of a few small files is inflated by one, not by a thread for each processor.
constexpr int64_t kContentPerWorker = int64_t{1} << 20;

#ifdef OSTRA_TEST_HOOKS
Wini::FileSizeSeam fileSizeSeam = nullptr;

// For the tests that stop a packed installer part-way, as a kill would: with this variable set
// to n, the process ends at once after its n-th installed file, with kStoppedExitCode and
// nothing flushed or closed.
constexpr const char* kStopAfterFilesVariable = "OSTRA_TEST_STOP_AFTER_FILES";
constexpr int kStoppedExitCode = 3;

int32_t filesBeforeStop() {
    const std::optional<std::string> value = host::getEnv(kStopAfterFilesVariable);
    if (!value) return 0;
    int32_t files = 0;
    return parseInteger(files, value->c_str()) != 0 && files > 0 ? files : 0;
}
#endif

int64_t checkedSize(int64_t size) {
#ifdef OSTRA_TEST_HOOKS
    if (fileSizeSeam != nullptr) return fileSizeSeam(size);
#endif
    return size;
}

enum class Existing { kAbsent, kIdentical, kDifferent, kLink, kRefused };

// The mode of a file that is run, as the installation gives it.
constexpr uint32_t kRunnableMode = 0755;

// What stands at the target: nothing, the payload entry's very content (its size and digest, and
// the runnable mode for a file that is run), a symbolic link (never followed: what it points to
// is not the installation's), a place that a link of another user leads to (refused, with the
// host's message), or anything else. A file that is there but cannot be read is different, so it
// is never taken for absent and written over as if it were new. The present file is compared
// with the entry's contents byte by byte, so that one that differs is known at its first block
// that differs; only one that holds those very bytes costs the digest, of the contents in memory.
// A file that was opened stays open in file, for its backup to read it from.
Existing compareExisting(const char* path, const FileView& entry, bool runnable, uint8_t* block, host::File& file,
                         std::string& refusal) {
    if (block == nullptr) return host::pathExists(path) ? Existing::kDifferent : Existing::kAbsent;
    const host::Result opened = file.open(path, host::kAccessRead, host::Disposition::OpenExisting,
                                          host::kOptionSequentialScan | host::kOptionOwnPlace);
    if (!opened.ok()) {
        if (opened.code == host::kErrorStoppedOnSymlink) return Existing::kLink;
        if (opened.code == host::kErrorUntrustedMountPoint) {
            refusal = opened.message;
            return Existing::kRefused;
        }
        const bool missing = opened.code == host::kErrorFileNotFound || opened.code == host::kErrorPathNotFound;
        return missing ? Existing::kAbsent : Existing::kDifferent;
    }
    const int64_t size = entry.size;
    int64_t present = 0;
    if (!file.size(present).ok() || present != size || present >= kLargestCompared) return Existing::kDifferent;
    uint32_t mode = 0;
    if (runnable && (!file.permissions(mode).ok() || mode != kRunnableMode)) return Existing::kDifferent;
    int64_t read = 0;
    for (;;) {
        size_t got = 0;
        if (!file.readAt(read, block, kCompareBlock, got).ok()) return Existing::kDifferent;
        if (got == 0) break;
        if (static_cast<int64_t>(got) > size - read || std::memcmp(block, entry.data + read, got) != 0)
            return Existing::kDifferent;
        read += static_cast<int64_t>(got);
    }
    if (read != size) return Existing::kDifferent;
    uint8_t found[kMd5DigestSize];
    md5Digest(entry.data, static_cast<int32_t>(size), found);
    return std::memcmp(found, entry.entry.header.digest, kMd5DigestSize) == 0 ? Existing::kIdentical
                                                                              : Existing::kDifferent;
}

// The spelling of a path under which the run remembers what it made: its letters in lower case.
// Empty for a path that could name the same thing as another spelling of it beside a mere
// change of case (a "." or ".." in it, the other separator, a letter outside ASCII, a name
// ending in a dot or a space), which the run never takes as known.
std::string knownSpelling(const std::string& path) {
    std::string key = path;
    for (size_t i = 0; i < key.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(key[i]);
        if (c >= 0x80 || c == '/') return std::string();
        const bool nameEnds = i + 1 == key.size() || key[i + 1] == '\\';
        if ((c == '.' || c == ' ') && nameEnds) return std::string();
        if (c >= 'A' && c <= 'Z') key[i] = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

// The threads that inflate the files ahead: one for each processor the process may run on, up to
// six, the writing thread's too, as it mostly waits for the file system, and one for each
// kContentPerWorker of the contents (content: what the files hold, counted up to the ring's size);
// none on a single processor, where they would only take turns with it.
int32_t inflationThreads(int64_t content) {
    const int32_t processors = host::allowedProcessorCount();
    if (processors <= 1) return 0;
    const int64_t shares = (content + kContentPerWorker - 1) / kContentPerWorker;
    return static_cast<int32_t>(std::min<int64_t>(std::min(processors, kMostInflationThreads), std::max<int64_t>(shares, 1)));
}

// The blocks of the files inflated ahead, taken and given back in the order of the files, one
// after the other round a block of its size made at the first need.
class ContentRing {
public:
    // The ring's size, at most kRingSize, before its first block is taken.
    void resize(int64_t size) { size_ = std::min(size, kRingSize); }
    // The offset of a block of size bytes (at most the ring's size), or -1 while there is no room.
    int64_t take(int64_t size) {
        if (size > size_) return -1;
        if (bytes_ == nullptr) {
            bytes_ = allocateHeapBlock<uint8_t>(static_cast<size_t>(size_));
            if (bytes_ == nullptr) return -1;
        }
        if (live_ == 0) head_ = tail_ = 0;
        int64_t at = -1;
        if (head_ >= tail_) {
            // The room behind the head, else the room in front of the oldest block; head and tail
            // never meet while a block is out, so that a full ring is never taken for an empty one.
            if (size_ - head_ >= size) {
                at = head_;
            } else if (tail_ > size) {
                at = 0;
            }
        } else if (tail_ - head_ > size) {
            at = head_;
        }
        if (at < 0) return -1;
        head_ = at + size;
        ++live_;
        return at;
    }
    // Gives back the oldest block.
    void give(int64_t at, int64_t size) {
        tail_ = at + size;
        if (--live_ == 0) head_ = tail_ = 0;
    }
    uint8_t* at(int64_t offset) const { return bytes_.get() + offset; }

private:
    HeapBlock<uint8_t> bytes_;
    int64_t size_ = kRingSize;
    int64_t head_ = 0;
    int64_t tail_ = 0;
    int32_t live_ = 0;
};

}  // namespace

#ifdef OSTRA_TEST_HOOKS
void Wini::setFileSizeSeam(FileSizeSeam seam) { fileSizeSeam = seam; }
#endif

// One run of the file phase over every file record.
class FilePhase {
public:
    FilePhase(Wini& wini, BackupFile& backup, InstallerUI* ui) : wini_(wini), backup_(backup), ui_(ui) {}

    // The error flag: whether any file failed.
    bool run() {
        // The files of a directory are looked up by one reading of it, not one each.
        host::CaseLookupScope lookups;
        compareBlock_ = allocateHeapBlock<uint8_t>(kCompareBlock);
#ifdef OSTRA_TEST_HOOKS
        filesBeforeStop_ = filesBeforeStop();
#endif
        const int32_t n = wini_.files_.count();
        for (int32_t i = 0; i < n; ++i) {
            planAhead(n);
            Planned& file = ahead_.front();
            if (!file.decided) (void)prepare(file, true);
            installFile(file, n);
            if (file.ringSize > 0) ring_.give(file.ringAt, file.ringSize);
            ahead_.pop_front();
        }
        return error_;
    }

private:
    // A record on its way: the inflation of its content ahead of its turn. Where it goes is
    // decided in its turn.
    struct Planned {
        int32_t index = 0;
        // Whether it is known how the content is had: inflated ahead, or viewed in its turn.
        bool decided = false;
        bool inflated = false;
        FileInflation::Job job;
        int64_t ringAt = 0;
        int64_t ringSize = 0;
        // The block of a file larger than the ring.
        HeapBlock<uint8_t> own;
    };

    // Takes on the records ahead of the one in turn and hands their contents to the workers, as far
    // as the ring has room.
    void planAhead(int32_t n);
    // Decides how the record's content is had; false, undecided, while the ring has no room for
    // it (or, for a file larger than the ring, while other files are ahead of it), unless forced.
    bool prepare(Planned& file, bool forced);
    // The contents that the ring would hold of the records from the first on: the rooms of those
    // that fit in it, added up to its size.
    int64_t contentAhead(int32_t first) const;
    // The block a record's contents need, from the payload; 0 for a record without a place.
    int64_t roomOf(const InstallFileDesc& record) const {
        return !record.dest.empty() ? wini_.payload_.viewRoom(record.alias.c_str()) : 0;
    }
    // The record's destination directory (with one final separator) and path; false when it is
    // not installed here or its path does not fit whole (then with the line that says so).
    bool placeOf(const InstallFileDesc& file, std::string& directory, std::string& path, std::string& unfit);
    // The DIR record and the directories; false when the record could not be written.
    bool makeDirectories(const std::string& directory);
    // The levels of the directory (with its final separator) that are missing, counted as
    // countMissingParentDirectories counts them.
    int32_t missingLevels(const std::string& directory) const;
    // One file in its turn, as its steps take it: where it goes, the bytes written there, what
    // stands there now, and what became of it so far.
    struct Turn {
        Turn(int32_t i, const InstallFileDesc& record) : index(i), file(record) {}
        int32_t index;
        const InstallFileDesc& file;
        std::string directory;
        std::string path;
        const uint8_t* data = nullptr;
        int64_t size = 0;
        bool runnable = false;
        Existing existing = Existing::kAbsent;
        // The file at the target, open from its comparison for its backup to read it.
        host::File present;
        bool backedUp = false;
        // The target was there before: its FILE record says OVER, not CREATE.
        bool over = false;
        // The offset of its FILE record; -1 while it has none.
        int64_t fileLine = -1;
        bool failed = false;
    };

    // Places, takes the bytes of, compares, backs up, records, writes and reports the record in
    // turn.
    void installFile(Planned& planned, int32_t n);
    // Where the file goes, with its directories made; false when it is not installed here.
    bool place(Planned& planned, Turn& turn);
    // The bytes to write (the variables expanded in them when the record asks for it); an empty
    // entry's are none. False when there are none to be had (an empty alias, a missing entry),
    // which the file ends with.
    bool takeBytes(Planned& planned, Turn& turn);
    // What stands at the target; a place that another user's link leads to fails the file.
    void compare(Turn& turn);
    // The backup of a file that is there and differs, before it is replaced; a link, or a backup
    // that fails, fails the file.
    void backUp(Turn& turn);
    // The FILE record (and the cleanup log's entry) before the file is written.
    void record(Turn& turn);
    // The file written, unless it holds the bytes already; a failed write of a file that was
    // there takes its CREATE record back.
    void write(Turn& turn);
    // The outcome: the front end's line and progress, the message list for a failure.
    void report(Turn& turn, int32_t n);
    // Whether the viewing of the alias failed with the code of an entry whose file is empty; then
    // the view is that empty file, with its entry.
    bool emptyEntry(int32_t code, const char* alias);
    // Whether the run knows that nothing is at the path: its directory is one the run made, and
    // the run has put nothing at the name (in any case of its letters) since.
    bool knownAbsent(const std::string& directory, const std::string& path) const;
    // Writes the data over the target, whole or not at all, with the runnable mode from the start
    // for a file that is run; true when it was written, else the system's reason in reason_.
    bool writeFile(const char* path, bool runnable, const uint8_t* data, int64_t size, bool existed);
    // The reason of a failed write kept for its line; false.
    bool failedWith(const host::Result& result);
    // Keeps the first reason of the turn's failure; later ones follow from it.
    void failedBecause(const std::string& reason) {
        if (reason_.empty()) reason_ = reason;
    }
    void appendLog(const char* text, int32_t i) {
        if (ui_ != nullptr) ui_->appendLog(text, MessageList::flushesAt(i));
    }
    void pumpEvents() {
        if (ui_ != nullptr) ui_->pumpEvents();
    }
    // The error in the debug log, and as the turn's reason.
    void logFailure(const char* what, const ErrorChain* error) {
        wini_.debugLine("ERROR: %s: %s", what, Wini::chainLine(error).c_str());
        failedBecause(std::string(what) + " failed: " + Wini::reasonOf(error));
    }

    Wini& wini_;
    BackupFile& backup_;
    InstallerUI* ui_;
    bool error_ = false;
    // Why the file of this turn failed, as its FAILED line ends: "(number) text" for the
    // system's reason; empty while it has not failed.
    std::string reason_;
    // The directory the last file went to, once it was there: the files of one directory look
    // for it once.
    std::string madeDirectory_;
    // The directories this run made, and the names it took in them (the files it set out to
    // write, the directories it made), by their known spelling: a name in such a directory that
    // is not among them is not there, so it is not looked for.
    std::unordered_set<std::string> madeDirectories_;
    std::unordered_set<std::string> namesInMade_;
    InflateBuffer scratch_;
    FileView view_;
    std::deque<Planned> ahead_;
    int32_t nextPlanned_ = 0;
    ContentRing ring_;
    bool inflationTried_ = false;
    // Declared after what its jobs use: its workers stop before that goes.
    std::unique_ptr<FileInflation> inflation_;
#ifdef OSTRA_TEST_HOOKS
    int32_t filesBeforeStop_ = 0;
    int32_t filesInstalled_ = 0;
#endif
    std::string expanded_;
    HeapBlock<uint8_t> compareBlock_;
    DeferredCloses closes_;
};

bool Wini::installFiles(BackupFile& backup, InstallerUI* ui) { return FilePhase(*this, backup, ui).run(); }

void FilePhase::planAhead(int32_t n) {
    for (;;) {
        if (!ahead_.empty() && !ahead_.back().decided && !prepare(ahead_.back(), false)) return;
        if (nextPlanned_ >= n || ahead_.size() >= kMostAhead) return;
        Planned& file = ahead_.emplace_back();
        file.index = nextPlanned_++;
    }
}

bool FilePhase::prepare(Planned& file, bool forced) {
    const InstallFileDesc& record = wini_.files_[file.index];
    // Where it goes is decided in its turn, since the conditions and the expansion of its place
    // write their warnings to the debug log among the lines of the files before it; a record
    // that is not installed after all only costs its inflation.
    const int64_t room = roomOf(record);
    // A file of a solid archive is viewed where it lies, and one without content says why in its
    // turn.
    if (room <= 0) {
        file.decided = true;
        return true;
    }
    if (!inflationTried_) {
        inflationTried_ = true;
        const int64_t content = contentAhead(file.index);
        ring_.resize(content);
        const int32_t threads = inflationThreads(content);
        if (threads > 0 && wini_.files_.count() > 1) {
            inflation_.reset(new (std::nothrow) FileInflation(wini_.payload_, threads));
        }
        if (inflation_ != nullptr && inflation_->workers() == 0) inflation_.reset();
    }
    if (inflation_ == nullptr) {
        file.decided = true;
        return true;
    }
    uint8_t* block = nullptr;
    if (room <= kRingSize) {
        const int64_t at = ring_.take(room);
        if (at < 0 && !forced) return false;
        if (at >= 0) {
            file.ringAt = at;
            file.ringSize = room;
            block = ring_.at(at);
        }
    } else {
        if (ahead_.size() > 1 && &ahead_.front() != &file && !forced) return false;
        file.own = allocateHeapBlock<uint8_t>(static_cast<size_t>(room));
        block = file.own.get();
    }
    file.decided = true;
    // Without a block the content is viewed in its turn, as without workers.
    if (block == nullptr) return true;
    file.job.alias = record.alias.c_str();
    file.job.block = block;
    file.job.room = room;
    file.inflated = true;
    inflation_->submit(file.job);
    return true;
}

int64_t FilePhase::contentAhead(int32_t first) const {
    int64_t content = 0;
    for (int32_t i = first; i < wini_.files_.count() && content < kRingSize; ++i) {
        const InstallFileDesc& record = wini_.files_[i];
        const int64_t room = roomOf(record);
        if (room > 0 && room <= kRingSize) content += room;
    }
    return std::min(content, kRingSize);
}

bool FilePhase::placeOf(const InstallFileDesc& file, std::string& directory, std::string& path, std::string& unfit) {
    if (file.dest.empty()) return false;
    if (!file.condition.empty() && wini_.EvaluateCondition(file.condition.c_str()) == 0) return false;
    if (file.fileSet >= 0 && file.fileSet < wini_.fileSets_.count()) {
        const char* setCondition = wini_.fileSets_[file.fileSet].condition;
        if (setCondition[0] != '\0' && wini_.EvaluateCondition(setCondition) == 0) return false;
    }
    char expanded[Installer::kPathSize];
    // A destination cut to fit would be another directory: the record ends.
    const std::string unfitLine =
        std::string("ERROR: Expanding full destination of a file: ") + file.dest + " (alias: " + file.alias + ")";
    if (wini_.ExpandString(file.dest.c_str(), expanded, sizeof expanded, 0) > static_cast<int32_t>(sizeof expanded)) {
        unfit = unfitLine;
        return false;
    }
    std::string joined = std::string(expanded) + "\\";
    (void)collapseDoubleSeparators(&joined[0]);
    directory.assign(joined.c_str());
    joined = directory + file.fileName;
    (void)collapseDoubleSeparators(&joined[0]);
    path.assign(joined.c_str());
    if (path.size() > static_cast<size_t>(InstallerFileUtils::kMaxPathCharacters)) {
        unfit = unfitLine;
        return false;
    }
    return true;
}

int32_t FilePhase::missingLevels(const std::string& directory) const {
    // Below a directory this run made, a name the run has not taken is not there, nor is anything
    // below it: the levels from there on are missing, and no look at the disk tells more.
    std::string level = knownSpelling(directory);
    if (!level.empty() && !madeDirectories_.empty()) {
        int32_t below = 0;
        while (!level.empty()) {
            if (madeDirectories_.count(level) != 0) {
                if (below == 0) return 0;
                break;
            }
            level.pop_back();
            const std::string name = level;
            const size_t last = level.find_last_of('\\');
            level.resize(last == std::string::npos ? 0 : last + 1);
            ++below;
            if (!level.empty() && madeDirectories_.count(level) != 0) {
                if (namesInMade_.count(name) == 0) return below;
                break;
            }
        }
    }
    return InstallerFileUtils::countMissingParentDirectories(directory.c_str());
}

bool FilePhase::makeDirectories(const std::string& directory) {
    if (directory == madeDirectory_) return true;
    const int32_t missing = missingLevels(directory);
    if (missing > 0) {
        char levels[16];
        (void)formatToBuffer(levels, sizeof levels, "%d", missing);
        ScopedErrorChain error;
        int64_t start = 0;
        wini_.actionLog_.record(error.out(), ActionLog::kDirectory, {levels, directory.c_str()}, &start);
        if (error) {
            logFailure("Writing the action log", error.get());
            return false;
        }
        int32_t made = 0;
        if (InstallerFileUtils::createMissingParentDirectories(directory.c_str(), missing, &made) != 0) error_ = true;
        // The record names only directories the installation made.
        if (made == 0) wini_.actionLog_.takeBack(error.out(), start);
        if (error) logFailure("Writing the action log", error.get());
        if (made < missing) return true;
        // Each level that was missing is this run's, and empty but for what the run puts there.
        std::string level = knownSpelling(directory);
        for (int32_t k = 0; k < made && !level.empty(); ++k) {
            madeDirectories_.insert(level);
            level.pop_back();
            namesInMade_.insert(level);
            const size_t last = level.find_last_of('\\');
            level.resize(last == std::string::npos ? 0 : last + 1);
        }
    }
    madeDirectory_ = directory;
    return true;
}

void FilePhase::installFile(Planned& planned, int32_t n) {
    Turn turn(planned.index, wini_.files_[planned.index]);
    reason_.clear();
    if (!place(planned, turn)) return;
    if (!takeBytes(planned, turn)) {
        // An entry that is missing or cannot be read fails its file, with its line.
        if (turn.failed) report(turn, n);
        return;
    }
    compare(turn);
    backUp(turn);
    record(turn);
    write(turn);
    report(turn, n);
}

bool FilePhase::place(Planned& planned, Turn& turn) {
    std::string unfit;
    if (!placeOf(turn.file, turn.directory, turn.path, unfit)) {
        // Its block is given back once no worker writes into it.
        if (planned.inflated) inflation_->drop(planned.job);
        if (!unfit.empty()) {
            wini_.debugLine("%s", unfit.c_str());
            const std::string line = "FAILED to place " + turn.file.fileName + " (alias: " + turn.file.alias +
                                     "): its destination " + turn.file.dest + " is longer than " +
                                     std::to_string(InstallerFileUtils::kMaxPathCharacters) + " characters";
            if (wini_.messageList_ != nullptr) (void)wini_.messageList_->add(line.c_str());
            appendLog(line.c_str(), turn.index);
            error_ = true;
        }
        return false;
    }
    turn.failed = !makeDirectories(turn.directory);
    if (ui_ != nullptr) ui_->setStatusText(turn.path.c_str());
    return true;
}

bool FilePhase::takeBytes(Planned& planned, Turn& turn) {
    const InstallFileDesc& file = turn.file;
    ScopedErrorChain error;
    if (planned.inflated) {
        inflation_->wait(planned.job);
        view_ = planned.job.view;
        planned.job.error.handTo(error.out());
    } else {
        wini_.payload_.viewFile(error.out(), file.alias.c_str(), &view_, &scratch_);
    }
    // An entry without contents is an empty file of the product (a marker, an empty module), and
    // is installed as one.
    if (error && emptyEntry(error.code(), file.alias.c_str())) error.reset();
    if (error) {
        // A positive code: an empty alias, or an entry that has no contents of its own.
        const std::string text = Wini::chainLine(error.get());
        if (error.code() > 0) {
            wini_.debugLine("WARNING: Skipping 0-size file (alias: %s, full-error: %s)", file.alias.c_str(), text.c_str());
        } else if (!file.okIfMissing) {
            wini_.debugLine("ERROR: File missing from the compressed cabinet! (alias: %s, error: %s)", file.alias.c_str(),
                            text.c_str());
            // The line of the file says which entry is wrong, and how.
            turn.failed = true;
            failedBecause(error.code() == DecompressManager::kErrorNoSuchAlias
                              ? "the product files have no entry " + file.alias
                              : "the entry " + file.alias + " of the product files cannot be read: " +
                                    Wini::reasonOf(error.get()));
        }
        return false;
    }
    turn.data = view_.data;
    turn.size = view_.size;
    // The variables are expanded first, so that the backup's checksum is that of the bytes written.
    if (file.expandVarsInFile && file.size < kLargestExpanded) {
        const std::string text(reinterpret_cast<const char*>(turn.data),
                               static_cast<size_t>(std::min<int64_t>(turn.size, std::max(file.size, 0))));
        const int32_t needed = wini_.ExpandString(text.c_str(), nullptr, 0, 0);
        expanded_.assign(static_cast<size_t>(std::max(needed, 1)), '\0');
        if (needed > 0) (void)wini_.ExpandString(text.c_str(), &expanded_[0], needed, 0);
        expanded_.resize(std::strlen(expanded_.c_str()));
        turn.data = reinterpret_cast<const uint8_t*>(expanded_.data());
        turn.size = static_cast<int64_t>(expanded_.size());
    }
    // Checked before anything is written: too large a file leaves the target as it is.
    const int64_t checked = checkedSize(turn.size);
    if (!turn.failed && checked >= kLargestWritten) {
        wini_.debugLine("ERROR: File too big to be installed (size %lld).", static_cast<long long>(checked));
        failedBecause("its entry in the product files is " + std::to_string(checked) +
                      " bytes, more than a file the installation writes can hold");
        turn.failed = true;
    }
    return true;
}

void FilePhase::compare(Turn& turn) {
    turn.runnable = turn.file.executable || isProgramName(turn.path.c_str());
    if (knownAbsent(turn.directory, turn.path)) {
        turn.existing = Existing::kAbsent;
        return;
    }
    std::string refusal;
    turn.existing =
        compareExisting(turn.path.c_str(), view_, turn.runnable, compareBlock_.get(), turn.present, refusal);
    if (turn.existing == Existing::kRefused) {
        wini_.debugLine("ERROR: %s", refusal.c_str());
        failedBecause(refusal);
        turn.failed = true;
    }
}

void FilePhase::backUp(Turn& turn) {
    if (turn.failed || !turn.file.backupExisting) return;
    const char* path = turn.path.c_str();
    if (turn.existing == Existing::kLink) {
        // A link is never saved: the file it points to is not this installation's to keep or give
        // back. The link stays as it is, and so does what it points to.
        char line[MessageList::kEntrySize];
        (void)formatToBuffer(line, sizeof line, "FAILED to back up %s: it is a symbolic link", path);
        if (wini_.messageList_ != nullptr) (void)wini_.messageList_->add(line);
        appendLog(line, turn.index);
        failedBecause("the link at its place is not replaced without a backup");
        turn.failed = true;
        return;
    }
    if (turn.existing != Existing::kDifferent) return;
    const uint32_t checksum = BackupCheckSum::of(turn.data, static_cast<size_t>(turn.size));
    pumpEvents();
    ScopedErrorChain error;
    backup_.addFile(error.out(), path, InstallerFileUtils::kMaxPathCharacters, checksum, true,
                    turn.present.isOpen() ? &turn.present : nullptr);
    String text;
    if (error) {
        char line[MessageList::kEntrySize];
        (void)formatToBuffer(line, sizeof line, "FAILED to back up %s: %s", path, Wini::chainLine(error.get()).c_str());
        text.assign(line);
        if (wini_.messageList_ != nullptr) (void)wini_.messageList_->add(line);
        // The original is kept: a file that could not be saved is not written over.
        failedBecause("the file there could not be backed up");
        turn.failed = true;
    } else {
        text = concatStrings("Back up ", path);
        turn.backedUp = true;
    }
    appendLog(text.c_str(), turn.index);
}

void FilePhase::record(Turn& turn) {
    // OVER keeps the target at the uninstallation: it was there before, and its backup (when it
    // had to be replaced) brings it back. CREATE removes it.
    turn.over = turn.existing == Existing::kIdentical || turn.backedUp;
    if (!turn.failed && (turn.file.log & InstallFileDesc::kLogUninstall) != 0) {
        ScopedErrorChain error;
        const char* kind = turn.over ? ActionLog::kOverwritten : ActionLog::kCreated;
        wini_.actionLog_.record(error.out(), ActionLog::kFile, {kind, turn.path.c_str()}, &turn.fileLine);
        if (error) {
            logFailure("Writing the action log", error.get());
            turn.failed = true;
            turn.fileLine = -1;
        }
    }
    if (!turn.failed && (turn.file.log & InstallFileDesc::kLogCleanup) != 0)
        (void)wini_.cleanupLog_.addFile(turn.path.c_str());
}

void FilePhase::write(Turn& turn) {
    pumpEvents();
    if (turn.failed || turn.existing == Existing::kIdentical) return;
    if (const std::string key = knownSpelling(turn.path); !key.empty()) namesInMade_.insert(key);
    const bool existed = turn.existing != Existing::kAbsent;
    turn.failed = !writeFile(turn.path.c_str(), turn.runnable, turn.data, turn.size, existed);
    // The file that was there is still open: it is let go of, with its blocks, on the closing
    // thread, not in the rename that replaced it.
    closes_.close(turn.present);
    // A file that was there and is still the one it was must not be removed as this
    // installation's own.
    if (turn.failed && turn.fileLine >= 0 && !turn.over && turn.existing != Existing::kAbsent) {
        ScopedErrorChain error;
        wini_.actionLog_.takeBack(error.out(), turn.fileLine);
        if (error) logFailure("Writing the action log", error.get());
    }
}

void FilePhase::report(Turn& turn, int32_t n) {
    if (turn.failed) {
        error_ = true;
    } else {
        wini_.afterFileInstalled(turn.path.c_str(), turn.file);
#ifdef OSTRA_TEST_HOOKS
        if (filesBeforeStop_ > 0 && ++filesInstalled_ == filesBeforeStop_) std::_Exit(kStoppedExitCode);
#endif
    }
    if (ui_ != nullptr) {
        const float done = static_cast<float>(turn.index) / static_cast<float>(n);
        ui_->setProgress(static_cast<int32_t>(std::ceil(done * 100.0f)));
    }
    std::string text = turn.failed ? "FAILED to " : "";
    text += turn.existing == Existing::kDifferent || turn.existing == Existing::kLink ? "Overwrite " : "Create ";
    text += turn.path;
    if (turn.failed && !reason_.empty()) text += ": " + reason_;
    if (turn.failed && wini_.messageList_ != nullptr) (void)wini_.messageList_->add(text.c_str());
    appendLog(text.c_str(), turn.index);
}

bool FilePhase::emptyEntry(int32_t code, const char* alias) {
    if (code != DecompressManager::kEmptyEntryCode) return false;
    FileEntry entry{};
    ScopedErrorChain error;
    wini_.payload_.getFileInfo(error.out(), &entry, alias);
    // Stored without bytes yet recorded with some: a damaged entry, which is not taken as empty.
    if (error || entry.header.uncompressedSize != 0) return false;
    static const uint8_t kNothing = 0;
    view_ = FileView{};
    view_.data = &kNothing;
    view_.entry = entry;
    return true;
}

bool FilePhase::knownAbsent(const std::string& directory, const std::string& path) const {
    if (madeDirectories_.empty()) return false;
    const std::string folder = knownSpelling(directory);
    const std::string file = knownSpelling(path);
    // The file's name is one name in that directory, nothing that leads elsewhere.
    if (folder.empty() || file.size() <= folder.size() || file.compare(0, folder.size(), folder) != 0 ||
        file.find('\\', folder.size()) != std::string::npos)
        return false;
    return madeDirectories_.count(folder) != 0 && namesInMade_.count(file) == 0;
}

bool FilePhase::writeFile(const char* path, bool runnable, const uint8_t* data, int64_t size, bool existed) {
    host::FileReplacement first;
    host::FileReplacement retry;
    host::FileReplacement* out = &first;
    // A new file is written at its name: its FILE record is already in the log.
    const unsigned options =
        host::kReplaceUnflushed | host::kReplaceNewInPlace | (runnable ? host::kReplaceRunnable : 0u);
    host::Result r = first.begin(path, options);
    if (!r.ok() && existed && waitForRunningExecutable(wini_, ui_, path, kRunningProgramWait)) {
        out = &retry;
        r = retry.begin(path, options);
    }
    const bool logged = wini_.debugLevel_ >= kFileDebugLevel;
    ScopedErrorChain error;
    if (!r.ok()) makeHostError(error.out(), "Wini::install", r);
    if (logged) {
        wini_.debugLine("+ Creating file \"%s\" (size = %lld, iores = %s)", path, static_cast<long long>(size),
                        Wini::chainLine(error.get()).c_str());
    }
    if (!r.ok()) return failedWith(r);
    if (size > 0) {
        out->reserve(static_cast<uint64_t>(size));
        r = out->write(data, static_cast<size_t>(size));
    }
    if (r.ok()) r = out->commit();
    if (r.ok()) return true;
    if (logged) {
        makeHostError(error.out(), "Wini::install", r);
        wini_.debugLine("- ERROR: Writing file failed (iores = %s)", Wini::chainLine(error.get()).c_str());
    }
    return failedWith(r);
}

bool FilePhase::failedWith(const host::Result& result) {
    failedBecause(HostErrorText(result).line());
    return false;
}

void Wini::extractAlias(String& out, const char* alias, const char* directory, bool expand, bool strip, int32_t) {
    if (alias == nullptr || alias[0] == '\0' || directory == nullptr || directory[0] == '\0') {
        throw InstallerError("ERROR: Alias and/or destingation are not specified!");
    }
    // The file is the one the description names, by its alias: never a name that the payload's
    // entry carries, which nobody reading the description sees, nor one that leaves the folder.
    if (std::strpbrk(alias, "\\/") != nullptr || std::strcmp(alias, ".") == 0 || std::strcmp(alias, "..") == 0) {
        throw InstallerError("ERROR: Could not create file for alias %s in %s: a file's name may hold no separator and "
                             "no \"..\"!",
                             alias, directory);
    }
    ScopedErrorChain error;
    int64_t size = 0;
    uint8_t* bytes = nullptr;
    FileEntry entry{};
    payload_.decompressFile(error.out(), alias, &size, &bytes, &entry);
    HeapBlock<uint8_t> data(bytes);
    if (error) {
        throw InstallerError("ERROR: Could not decompress alias: %s (%s)", alias, chainLine(error.get()).c_str());
    }
    if (!isDirectory(directory)) throw InstallerError("ERROR: Destination directory does NOT exist (%s)!", directory);
    char path[kPathSize];
    (void)copyBounded(path, directory, sizeof path);
    // A path cut to fit would be another file's.
    if (std::strlen(directory) >= sizeof path || !appendPathComponent(path, alias, sizeof path)) {
        throw InstallerError("ERROR: Could not create file (%s)!", path);
    }
    std::string expanded;
    const char* written = reinterpret_cast<const char*>(data.get());
    if (expand && size < kLargestExtractExpanded) {
        const int32_t needed = ExpandString(written, nullptr, 0, 0);
        expanded.assign(static_cast<size_t>(std::max(needed, 1)), '\0');
        if (needed > 0) (void)ExpandString(written, &expanded[0], needed, 0);
        expanded.resize(std::strlen(expanded.c_str()));
        written = expanded.data();
        size = static_cast<int64_t>(expanded.size());
    }
    if (strip) (void)InstallerFileUtils::removeExtension(path);
    if (checkedSize(size) >= kLargestWritten) throw InstallerError("ERROR: Could not create file (%s)!", path);

    // The directory may be one that others can write to: a link planted at the name is removed,
    // never written through.
    PFileStream file;
    file.Create(error.out(), path, PFileStream::kPrivate);
    if (error) throw InstallerError("ERROR: Could not create file (%s)!", path);
    int32_t count = 0;
    if (size > 0) file.Write(error.out(), written, static_cast<int32_t>(size), &count);
    ScopedErrorChain closing;
    file.Close(closing.out());
    if (!error && closing) closing.handTo(error.out());
    if (!error && isProgramName(path)) {
        const host::Result r = host::makeExecutable(path);
        if (!r.ok()) makeHostError(error.out(), "Wini::extractAlias", r);
    }
    if (error) {
        // The file is this call's own: a part of it is of no use to anyone.
        (void)host::deleteFile(path);
        throw InstallerError("ERROR: Could not create file (%s)!", path);
    }
    out.assign(path);
}
