#include "operations/windows/UninstallReplay.h"

#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>

#include "host/PathMapping.h"
#include "model/ActionLogRecord.h"
#include "model/InstallerUI.h"
#include "operations/ActionLogBlock.h"
#include "operations/RunningExecutable.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorText.h"
#include "support/errors/Exceptions.h"
#include "support/errors/MessageList.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/PathKey.h"
#include "support/tutils/files/Paths.h"
#include "support/tutils/files/TextLineReader.h"
#include "support/tutils/threads/ThreadManager.h"

namespace {

// A run of CREATE records is deleted at most this many at a time, so that the progress shown
// stays near the deletions, on as many threads when it spans folders; a shorter run than
// kThreadedRun, or one in a single folder, is deleted on the main thread.
constexpr size_t kMostQueued = 1024;
constexpr int32_t kDeletionThreads = 4;
constexpr size_t kThreadedRun = 64;

// A restored and a deleted file are compared by their paths' keys: two spellings of one file are
// taken for the same, which keeps a file rather than deleting it.
std::string pathKey(const char* path) { return pathCompareKey(path); }

// The progress after line d of n: the ceiling of d / n × 100 in single precision, the division
// first (so line 3 of 10 shows 31), never above 100.
int32_t progressOf(int64_t d, int64_t n) {
    if (n <= 0) return 100;
    const float percent = static_cast<float>(d) / static_cast<float>(n) * 100.0f;
    const int32_t shown = static_cast<int32_t>(std::ceil(percent));
    return shown > 100 ? 100 : shown;
}

}  // namespace

// The kinds the second pass replays, looked up in this order; MODIFYFILE (the first pass's)
// and every other line are passed over.
const UninstallReplay::RecordKind UninstallReplay::kRecordKinds[] = {
    {ActionLog::kDirectory, &UninstallReplay::collectDirectory},
    {ActionLog::kFile, &UninstallReplay::deleteFile},
    {ActionLog::kEnvironment, &UninstallReplay::undoEnvironment},
    {ActionLog::kIni, &UninstallReplay::undoIni},
    {ActionLog::kShortcut, &UninstallReplay::removeShortcut},
    {ActionLog::kFirewall, &UninstallReplay::removeFirewallRule},
    {ActionLog::kRegistryKey, &UninstallReplay::collectRegistryKey},
    {ActionLog::kRegistryValue, &UninstallReplay::deleteRegistryValue},
};

UninstallReplay::UninstallReplay(Wini& wini, InstallerUI* ui, int32_t restored, const GrowableArray<String>& reached)
    : wini_(wini), ui_(ui), restoreFailed_(restored != 0) {
    char program[InstallerFileUtils::kPathBufferSize] = {};
    if (wini_.GetUninstallCmd(program, sizeof program) == 0 && program[0] != '\0') uninstallerKey_ = pathKey(program);
    if (!restoreFailed_) return;
    for (const String& path : reached) reached_.insert(pathKey(path.c_str()));
}

// A run's share of one thread: the files of the folders given to it, in log order, each by the
// thread's own deletion so that its folder stays held from one file to the next.
class UninstallReplay::DeletionShare : public TUtils::ParallelProcedure {
public:
    DeletionShare(std::vector<QueuedDeletion>& queued, host::FileDeletion* deletions)
        : queued_(queued), deletions_(deletions) {}
    void run(std::atomic<int32_t>*, std::atomic<int32_t>*, int32_t threadIndex, int32_t) override {
        for (QueuedDeletion& file : queued_) {
            if (file.fileless || file.thread != threadIndex) continue;
            file.result = deletions_[threadIndex].deleteFile(file.path);
            file.done = true;
        }
    }
    const char* getName() override { return "Uninstall deletions"; }

private:
    std::vector<QueuedDeletion>& queued_;
    host::FileDeletion* deletions_;
};

UninstallReplay::~UninstallReplay() {
    if (threads_ == nullptr) return;
    threads_->terminateAll(true);
    TUtils::destroyThreadManager(threads_);
}

bool UninstallReplay::replayRecords() {
    start_ = startOfRecords();
    if (start_ >= 0) firstPass();
    if (ui_ != nullptr) {
        ui_->appendLog(nullptr, true);
        ui_->beginProgress();
    }
    if (start_ >= 0) secondPass();
    // Before the directories: a file the installation made would keep its folder.
    wini_.removeEmptiedIniFiles(iniFiles_, ui_);
    if (ui_ != nullptr) ui_->appendLog(nullptr, true);
    for (int32_t i = registryKeys_.count() - 1; i >= 0; --i) wini_.deleteWinRegKey(registryKeys_[i]);
    return failed_;
}

bool UninstallReplay::removeUninstaller() {
    if (uninstaller_.empty()) return false;
    const bool failedBefore = failed_;
    failed_ = false;
    deleteCreatedFile(uninstaller_.c_str());
    const bool failed = failed_;
    failed_ = failedBefore || failed;
    return failed;
}

bool UninstallReplay::removeDirectories() {
    const InstallerFileUtils::ProtectedFolders folders;
    int64_t removed = 0;
    for (int32_t i = directories_.count() - 1; i >= 0; --i, ++removed) {
        if (directories_[i].remove(ui_, wini_.messageList_, &folders) != 0) failed_ = true;
        if (ui_ != nullptr && MessageList::flushesAt(removed)) ui_->appendLog(nullptr, true);
    }
    return failed_;
}

int64_t UninstallReplay::startOfRecords() {
    std::FILE* log = wini_.openActionLog_;
    if (log == nullptr) {
        wini_.reportFailure("ERROR: Uninstallation action file is NOT opened!");
        failed_ = true;
        return -1;
    }
    VariablesBlock block;
    switch (findVariablesBlock(log, &block)) {
        case BlockSearch::kFound:
            // A block that the file ends inside has no records behind it: the top is read.
            return block.endedWithFile ? 0 : block.end;
        case BlockSearch::kNone:
            return 0;
        case BlockSearch::kReadError:
            break;
    }
    wini_.reportFailure("ERROR: Uninstall: The action log cannot be read");
    failed_ = true;
    return -1;
}

template <class Call>
bool UninstallReplay::forEachLine(Call call) {
    std::FILE* log = wini_.openActionLog_;
    if (std::fseek(log, static_cast<long>(start_), SEEK_SET) == 0) {
        TextLineReader reader(log);
        while (char* line = reader.next()) call(line, reader.ended());
        if (!reader.failed()) return true;
    }
    wini_.reportFailure("ERROR: Uninstall: The action log cannot be read to its end");
    failed_ = true;
    return false;
}

void UninstallReplay::firstPass() {
    lines_ = 0;
    (void)forEachLine([this](char* line, bool ended) {
        // The modifications go first: their anchors are the files' texts as the installation
        // found them.
        ActionLogFields fields(line);
        if (ended && ActionLog::beginsWithWord(fields.next(), ActionLog::kModifiedFile) &&
            !wini_.undoFileModification(fields.rest(), ui_)) {
            failed_ = true;
        }
        if (ui_ != nullptr && MessageList::flushesAt(lines_)) ui_->appendLog(nullptr, true);
        ++lines_;
    });
}

void UninstallReplay::secondPass() {
    // A host::CaseLookupScope: a path missing as spelled (a file gone already) reads its
    // directory once, not once per record.
    host::CaseLookupScope lookups;
    index_ = 0;
    (void)forEachLine([this](char* line, bool ended) {
        lineQueued_ = false;
        if (!ended) {
            deleteQueued();
            refuseCutLine(line);
        } else {
            ActionLogFields fields(line);
            const std::string_view word = fields.next();
            for (const RecordKind& kind : kRecordKinds) {
                if (!ActionLog::beginsWithWord(word, kind.word)) continue;
                // A FILE record goes on with the run of deletions or ends it itself, and so does
                // a directory's, which only notes the directory for the end; every other kind
                // changes the machine, after the deletions before it. A line of no kind changes
                // nothing.
                if (kind.replay != &UninstallReplay::deleteFile && kind.replay != &UninstallReplay::collectDirectory)
                    deleteQueued();
                (this->*kind.replay)(fields.rest());
                break;
            }
        }
        // A line amid a run that deleted nothing itself shows its progress in its turn.
        if (!lineQueued_ && !queued_.empty()) queueProgress();
        if (!lineQueued_ && ui_ != nullptr) ui_->setProgress(progressOf(index_, lines_));
        ++index_;
    });
    deleteQueued();
}

void UninstallReplay::queueProgress() {
    QueuedDeletion line;
    line.index = index_;
    line.fileless = true;
    line.done = true;
    queued_.push_back(std::move(line));
    lineQueued_ = true;
    if (queued_.size() >= kMostQueued) deleteQueued();
}

void UninstallReplay::queueDeletion(std::string&& path) {
    QueuedDeletion file;
    file.path = std::move(path);
    file.index = index_;
    queued_.push_back(std::move(file));
    lineQueued_ = true;
    if (queued_.size() >= kMostQueued) deleteQueued();
}

void UninstallReplay::deleteQueued() {
    if (queued_.empty()) return;
    // The folders in the order they come, given to the threads in turn; two spellings of one
    // folder go to one thread, so that two records of one file are taken in their order.
    int32_t folders = 0;
    size_t files = 0;
    std::unordered_map<std::string, int32_t> threadOf;
    for (QueuedDeletion& file : queued_) {
        if (file.fileless) continue;
        ++files;
        const size_t separator = file.path.find_last_of("\\/");
        const std::string folder = pathKey(file.path.substr(0, separator == std::string::npos ? 0 : separator).c_str());
        auto [at, added] = threadOf.emplace(folder, folders % kDeletionThreads);
        if (added) ++folders;
        file.thread = at->second;
    }
    bool threaded = folders > 1 && files >= kThreadedRun;
    if (threaded && threads_ == nullptr) {
        threads_ = TUtils::createThreadManager();
        threadDeletions_.reset(new (std::nothrow) host::FileDeletion[kDeletionThreads]);
    }
    if (threaded && threads_ != nullptr && threadDeletions_ != nullptr) {
        DeletionShare share(queued_, threadDeletions_.get());
        const int32_t count = folders < kDeletionThreads ? folders : kDeletionThreads;
        try {
            (void)threads_->runProcedures(count, &share, nullptr, false);
        } catch (const TUtils::ExceptionMsg&) {
            // The shares that did not run are done below.
        }
    }
    // What no thread could take is deleted here.
    for (QueuedDeletion& file : queued_) {
        if (!file.done) file.result = deletion_.deleteFile(file.path);
    }
    // Shown as the lines came, each with its progress.
    const int64_t current = index_;
    for (const QueuedDeletion& file : queued_) {
        index_ = file.index;
        if (ui_ != nullptr && !file.fileless) ui_->pumpEvents();
        if (!file.fileless) reportDeletion(file.path.c_str(), file.result);
        if (ui_ != nullptr) ui_->setProgress(progressOf(index_, lines_));
    }
    index_ = current;
    queued_.clear();
}

void UninstallReplay::refuseCutLine(const char* line) {
    const String text = concatStrings("FAILED to replay ", line);
    show(text.c_str());
    if (wini_.messageList_ != nullptr) (void)wini_.messageList_->add(text.c_str());
    failed_ = true;
}

void UninstallReplay::show(const char* text) {
    if (ui_ != nullptr) ui_->appendLog(text, MessageList::flushesAt(index_));
}

void UninstallReplay::warnTokens(const char* kind) {
    wini_.debugLine("WARNING: (Dev) Wrong number of tokens in the install.log for %s", kind);
}

bool UninstallReplay::restoredBack(const char* path) const {
    return !restoreFailed_ || reached_.count(pathKey(path)) != 0;
}

void UninstallReplay::collectDirectory(const char* rest) {
    ActionLogFields fields(rest);
    const std::string levels(fields.next());
    const char* path = fields.rest();
    // What it reports follows what the deletions before it report.
    if (*path == '\0') {
        deleteQueued();
        return warnTokens(ActionLog::kDirectory);
    }
    CreatedDirectory directory;
    // A count that is no number removes nothing.
    if (parseInteger(directory.levels, levels.c_str()) == 0) directory.levels = 0;
    directory.path.assign(path);
    if (!directories_.append(directory)) {
        deleteQueued();
        wini_.reportFailure("ERROR: Uninstall: No memory for the directory %s", path);
        failed_ = true;
    }
}

void UninstallReplay::deleteFile(const char* rest) {
    ActionLogFields fields(rest);
    const std::string_view kind = fields.next();
    const bool created = ActionLog::beginsWithWord(kind, ActionLog::kCreated);
    const char* path = fields.rest();
    // Anything but a CREATE record's deletion ends the run of them before it.
    if (*path == '\0' || !created) deleteQueued();
    if (*path == '\0') return warnTokens(ActionLog::kFile);
    // An OVER file was there before the installation, and is never deleted: the backup gave it
    // back, or it had the installation's very content and needed none (the log does not tell
    // the two apart, and a run killed while it saved a later file leaves a backup that ends
    // before that file), or its saved copy could not be read, when the installed copy is all
    // that is left at its place.
    if (ActionLog::beginsWithWord(kind, ActionLog::kOverwritten)) {
        if (!restoredBack(path)) show(concatStrings("Kept as installed ", path).c_str());
        return;
    }
    if (!created) return;
    // Only the separators: a path is never trimmed, since one that ends in a blank names another
    // file here than the one without it.
    std::string file(path);
    (void)setPathSeparators(&file[0], 0);
    file.resize(std::strlen(file.c_str()));
    if (!uninstallerKey_.empty() && pathKey(file.c_str()) == uninstallerKey_) {
        deleteQueued();
        uninstaller_ = std::move(file);
        return;
    }
    queueDeletion(std::move(file));
}

void UninstallReplay::deleteCreatedFile(const char* path) {
    if (ui_ != nullptr) ui_->pumpEvents();
    reportDeletion(path, deletion_.deleteFile(path));
}

void UninstallReplay::reportDeletion(const char* path, const host::Result& removed) {
    if (removed.ok()) return show(concatStrings("Delete ", path).c_str());
    const int32_t number = host::errnoFromError(removed.code);
    if (!pathExists(path)) {
        wini_.debugLine("Uninstall: %s is gone already", path);
        return show(concatStrings("Missing ", path).c_str());
    }
    if (waitForRunningExecutable(wini_, ui_, path, kRunningProgramWait)) {
        return show(concatStrings("Delete ", path).c_str());
    }
    char text[MessageList::kEntrySize];
    (void)formatToBuffer(text, sizeof text, "FAILED to delete %s (%d - %s)", path, number,
                         crtErrorText(number).text());
    show(text);
    if (wini_.messageList_ != nullptr) (void)wini_.messageList_->add(text);
    failed_ = true;
}

void UninstallReplay::undoEnvironment(const char* rest) {
    (void)wini_.undoEnvironmentVariable(rest, ui_);
    environmentChanged_ = true;
}

void UninstallReplay::undoIni(const char* rest) {
    wini_.noteIniUndo(rest, iniFiles_);
    (void)wini_.undoIniValue(rest, ui_);
}

void UninstallReplay::removeShortcut(const char* rest) { (void)wini_.removeShortcut(rest, ui_); }

void UninstallReplay::removeFirewallRule(const char* rest) {
    if (wini_.removeFirewallExceptions(rest, ui_)) return;
    wini_.debugLine("ERROR: Uninstall: Failed to undo a FirwallAction (%s)!", rest);
    failed_ = true;
}

void UninstallReplay::collectRegistryKey(const char* rest) {
    ActionLogFields fields(rest);
    if (fields.remaining() != 3) return warnTokens(ActionLog::kRegistryKey);
    const std::string levelsText(fields.next());
    const std::string root(fields.next());
    const std::string key(fields.next());
    RegistryItem item{};
    const int32_t levels = parseIntLoose(levelsText.c_str());
    item.levels = static_cast<uint16_t>(levels < 0 ? 0 : levels > UINT16_MAX ? UINT16_MAX : levels);
    // A cut key would name another key.
    if (!item.set(key.c_str(), root.c_str())) {
        wini_.reportFailure("ERROR: Uninstall: The registry key %s\\%s is too long to be deleted", root.c_str(),
                            key.c_str());
        failed_ = true;
        return;
    }
    if (!registryKeys_.append(item)) {
        wini_.reportFailure("ERROR: Uninstall: No memory for the registry key %s", key.c_str());
        failed_ = true;
    }
}

void UninstallReplay::deleteRegistryValue(const char* rest) {
    ActionLogFields fields(rest);
    const int32_t count = fields.remaining();
    // Two fields name the key's default value.
    if (count != 2 && count != 3) return warnTokens(ActionLog::kRegistryValue);
    const std::string root(fields.next());
    const std::string key(fields.next());
    const std::string name(fields.next());
    wini_.deleteWinRegValue(root.c_str(), key.c_str(), name.c_str());
}
