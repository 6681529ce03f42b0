/*
 * Keeps a running byte total per tracked destination and turns the totals into lines of needed
 * against free space. Tracked variables and file sets have to be entered before the files that
 * refer to them, because a file is checked against both and indexed under the names in its
 * conditions. A reported variable change then either replaces a destination path or re-evaluates
 * the indexed files, which moves the totals. The evaluation only reads those totals: it resolves
 * each requested destination to an existing directory, merges destinations on one volume and
 * measures the free space once per merged line.
 */
#include "model/DiskSpaceEvaluator.h"

#include <cstddef>
#include <cstring>

#include "host/File.h"
#include "model/FileSetDesc.h"
#include "model/Installer.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/Paths.h"

namespace {

constexpr const char* kEvaluateLocation = "DiskSpaceEvaluator::evaluateDiskSpace";

// The length characters from text on, cut to the buffer's size - 1 and terminated.
void copyPart(char* buffer, int32_t size, const char* text, ptrdiff_t length) {
    // The limit counts the terminator: INSTALL_DIR has 11 characters and gives 12. The comparison
    // is done in ptrdiff_t, so a very long part is cut to the buffer size before the cast could
    // truncate it.
    copyBounded(buffer, text, length + 1 < size ? static_cast<int32_t>(length + 1) : size);
}

// A destination of the evaluation before grouping.
struct Destination {
    String path;
    // Its nearest existing directory, and whether that directory's volume could be told.
    String existingParent;
    // Means something only while volumeKnown is true.
    uint64_t volume = 0;
    bool volumeKnown = false;
    uint64_t requiredBytes = 0;
    bool grouped = false;
};

// Destinations that share a leading part only share a volume when their directories say so:
// \dev\shm\a and \dev\b have \dev in common and lie on two file systems.
bool onOneVolume(const Destination& a, const Destination& b) {
    // Two unknown volumes both hold 0 here, so the flags are tested first to keep them from
    // passing as one volume.
    return a.volumeKnown && b.volumeKnown && a.volume == b.volume;
}

}  // namespace

DiskSpaceEvaluator::DiskSpaceEvaluator()
    : files_(kListStep), fileSetConditions_(kListStep), tracked_(kMapSize), dependencies_(kMapSize) {}

void DiskSpaceEvaluator::addTrackedVariable(const char* name) {
    if (name == nullptr) return;
    tracked_.insert(name, TrackedVariable());
}

// The position in the list is the index that addFile takes, so the calls must follow the numbering
// of the sets.
void DiskSpaceEvaluator::addFileSet(const FileSetDesc& fileSet) {
    FileSetCondition condition;
    copyBounded(condition.text, fileSet.condition, kConditionSize);
    (void)fileSetConditions_.append(condition);
}

// The checks come before the list grows, so a rejected file leaves no entry behind. The variable
// is the first bracketed name in the destination.
int32_t DiskSpaceEvaluator::addFile(const InstallFileDesc& file, int32_t fileSet) {
    if (fileSet < 0 || fileSet >= fileSetConditions_.count()) return -1;
    const char* open = std::strchr(file.dest.c_str(), '[');
    if (open == nullptr) return -1;
    const char* close = std::strchr(open + 1, ']');
    if (close == nullptr) return -1;
    char variable[kVariableSize];
    copyPart(variable, kVariableSize, open + 1, close - open - 1);
    if (!tracked_.contains(variable)) return -1;

    if (!files_.setCount(files_.count() + 1)) return -1;
    int32_t index = files_.count() - 1;
    FileEntry& entry = files_[index];
    entry.included = 0;
    entry.fileSet = fileSet;
    // A negative size becomes 0; cast to unsigned in reevaluate it would turn into an enormous
    // total.
    entry.size = file.size > 0 ? file.size : 0;
    copyBounded(entry.condition, file.condition.c_str(), kConditionSize);
    std::memcpy(entry.variable, variable, sizeof variable);
    copyBounded(entry.destination, file.dest.c_str(), kDestinationSize);

    // The index is stored, not the entry's address, since the list may move its entries when it
    // grows.
    indexDependencies(entry.condition, index);
    indexDependencies(fileSetConditions_[fileSet].text, index);
    return 0;
}

// Every "[name]" of the condition, left to right; a "[" without its "]" ends the scan.
void DiskSpaceEvaluator::indexDependencies(const char* condition, int32_t file) {
    const char* at = condition;
    while (const char* open = std::strchr(at, '[')) {
        const char* close = std::strchr(open + 1, ']');
        if (close == nullptr) return;
        char name[kConditionSize];
        copyPart(name, kConditionSize, open + 1, close - open - 1);
        // A name met before keeps its entry and gains one more index. A condition that names a
        // variable twice lists the file twice, which does no harm: the second reevaluate finds the
        // state unchanged and returns.
        auto position = dependencies_.insert(name, Dependency());
        if (position.valid()) (void)position.entry().value().files.append(file);
        at = close + 1;
    }
}

void DiskSpaceEvaluator::onVariableChanged(ErrorChain** error, const char* name, const char* value) {
    ErrorChain::release(error);
    if (name == nullptr) return;

    // The map's capacity is the answer for a name that is not there.
    uint32_t trackedAt = tracked_.find(name);
    if (trackedAt != tracked_.capacity()) {
        String path;
        normalizePath(path, value);
        TrackedVariable& variable = tracked_.entryAt(trackedAt).value();
        if (std::strcmp(variable.path.text(), path.text()) != 0) variable.path = path;
        return;
    }

    uint32_t dependencyAt = dependencies_.find(name);
    if (dependencyAt == dependencies_.capacity()) return;
    Dependency& dependency = dependencies_.entryAt(dependencyAt).value();
    // Null and the empty text are different values: after a report of null, an empty text is still
    // a change although the stored text compares equal.
    bool same = value == nullptr ? !dependency.hasValue
                                 : dependency.hasValue && std::strcmp(dependency.lastValue.text(), value) == 0;
    if (same) return;
    dependency.hasValue = value != nullptr;
    dependency.lastValue.assign(value);
    // The file list is not touched by the evaluation, nor is the map: the reference stays good.
    for (int32_t file : dependency.files) reevaluate(files_[file]);
}

// An empty condition holds; so does an erroneous one (-1), as every caller that tests for
// non-zero takes it.
bool DiskSpaceEvaluator::conditionHolds(const char* condition) const {
    if (*condition == '\0') return true;
    if (installer_ == nullptr) return true;
    return installer_->EvaluateCondition(condition) != 0;
}

void DiskSpaceEvaluator::reevaluate(FileEntry& file) {
    bool included = conditionHolds(file.condition) && conditionHolds(fileSetConditions_[file.fileSet].text);
    // The early return makes each file count once at most, however often its variables change.
    if (included == (file.included != 0)) return;
    file.included = included ? 1 : 0;
    uint32_t at = tracked_.find(file.variable);
    if (at == tracked_.capacity()) return;
    uint64_t& total = tracked_.entryAt(at).value().requiredBytes;
    uint64_t size = static_cast<uint64_t>(file.size);
    // The subtraction cannot go below zero, because a size is taken off only after it was added:
    // 300 bytes with a 100-byte file excluded leave 200.
    total = included ? total + size : total - size;
}

bool DiskSpaceEvaluator::isTracked(const char* name) const {
    if (name == nullptr) return false;
    return tracked_.contains(name) || dependencies_.contains(name);
}

// Works in two passes: all destinations are resolved first, so a bad name fails before any free
// space is measured, then they are grouped and measured.
void DiskSpaceEvaluator::evaluateDiskSpace(ErrorChain** error, const GrowableArray<String>& names,
                                           GrowableArray<DiskSpaceResult>& results) {
    ErrorChain::release(error);
    results.clear();

    GrowableArray<Destination> destinations(kListStep);
    for (const String& nameText : names) {
        const char* name = nameText.text();
        uint32_t at = tracked_.find(name);
        if (at == tracked_.capacity()) {
            makeError(error, kEvaluateLocation, -1, "The destination variable \"%s\" is not from the tracked variables",
                      name);
            return;
        }
        const TrackedVariable& variable = tracked_.entryAt(at).value();
        // A copy, so that a path expanded below serves this evaluation only and the tracked one
        // stays empty until a change is reported.
        String path = variable.path;
        if (isEmptyText(path.c_str()) && installer_ != nullptr) {
            // Not reported by a destination field yet: the variable's value as it stands.
            String reference = concatThreeStrings("[", name, "]");
            String expanded;
            // Without the flag an unknown variable would stay in the text as "[name]" and be taken
            // for a path.
            if (installer_->ExpandToString(reference.text(), &expanded, InstallExchangeInfo::kExpandFailOnUnknown) > 0)
                normalizePath(path, expanded.c_str());
        }
        if (isEmptyText(path.c_str())) {
            makeError(error, kEvaluateLocation, -1,
                      "Could not get free disk space from an empty directory with variable name \"%s\"", name);
            return;
        }
        Destination destination;
        destination.path = path;
        // The destination itself may not exist yet, so volume and free space are asked of the
        // nearest directory that does.
        InstallerFileUtils::getExistingParent(destination.existingParent, path.text());
        if (isEmptyText(destination.existingParent.c_str())) {
            makeError(error, kEvaluateLocation, -1, "Could not get free disk space from invalid directory name \"%s\"",
                      path.text());
            return;
        }
        // A failure here is no error; it only keeps the destination on a line of its own.
        destination.volumeKnown = host::volumeId(destination.existingParent.text(), destination.volume).ok();
        destination.requiredBytes = variable.requiredBytes;
        if (!destinations.append(destination)) {
            ErrorChain::assign(error, ErrorChain::outOfMemory());
            return;
        }
    }

    // Each destination not yet merged opens a group and takes in later ones. On one volume,
    // \data\a with 100 bytes and \data\b with 50 become one line, \data with 150.
    for (int32_t i = 0; i < destinations.count(); ++i) {
        Destination& first = destinations[i];
        if (first.grouped) continue;
        DiskSpaceResult group;
        group.path = first.path;
        group.requiredBytes = first.requiredBytes;
        for (int32_t j = i + 1; j < destinations.count(); ++j) {
            Destination& later = destinations[j];
            // Comparing with the first member is enough, since every member was admitted for
            // sharing its volume.
            if (later.grouped || !onOneVolume(first, later)) continue;
            String common;
            // Taken against the group's path so far, which can only get shorter, so it stays a
            // leading part of every member.
            InstallerFileUtils::commonPathPrefix(common, group.path, later.path);
            if (isEmptyText(common.c_str())) continue;
            group.path = common;
            group.requiredBytes += later.requiredBytes;
            later.grouped = true;
        }
        // A group that needs no bytes is neither measured nor listed, so the results may be fewer
        // than the names, or empty without an error.
        if (group.requiredBytes == 0) continue;
        // Measured at the first destination's directory, which lies on the volume that every
        // destination of the group shares; the common part's own directory may lie on another
        // (a mount point between them).
        ScopedErrorChain freeSpaceError;
        InstallerFileUtils::getDiskFreeSpace(freeSpaceError.out(), first.existingParent.text(), &group.freeBytes);
        if (freeSpaceError) {
            // Lines already finished are dropped too, so a caller does not mistake a partial list
            // for the whole.
            results.clear();
            makeError(error, kEvaluateLocation, -1, "Could not get the free disk space of \"%s\" directory",
                      group.path.text());
            return;
        }
        if (!results.append(group)) {
            results.clear();
            ErrorChain::assign(error, ErrorChain::outOfMemory());
            return;
        }
    }
}
