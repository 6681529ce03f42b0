/*
 * Overrides note the call before doing anything else, so calls that an engine body makes in turn
 * are listed after the one that led to them. An answer is then looked up by operation name and one
 * key, and translated into the operation's own way of reporting: a return value, a filled buffer
 * or string, an error chain or an exception. Arguments outside the key are logged at most and do
 * not select the answer. The configuration path and the legacy-search fields are the state that
 * these operations change directly.
 */
#include "model_common/RecordingBackEnd.h"

#include <algorithm>
#include <cstring>

#include "payload/OverlayFormat.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/Exceptions.h"
#include "support/strings/StringBuilder.h"

namespace ostra_test {

namespace {

constexpr const char* kLocation = "RecordingBackEnd";

// The answer's text into the caller's buffer, cut to it and terminated.
void copyText(char* buffer, int32_t size, const std::string& text) {
    // Without room for the terminator nothing is written; the check also keeps size - 1 from
    // becoming a huge size_t.
    if (buffer == nullptr || size < 1) return;
    // One byte is kept for the terminator: "abcdef" into a buffer of 4 leaves "abc".
    size_t kept = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), kept);
    buffer[kept] = '\0';
}

// A missing and a failing answer both read as false, and a result other than 0, even -1, as true.
// Callers that fall back to the engine must test for null first.
bool asBool(const Answer* answer) { return answer != nullptr && !answer->fails() && answer->result != 0; }

// The neutral value replaces only a missing answer. A failing one is not singled out: its stored
// result is returned.
int32_t resultOr(const Answer* answer, int32_t neutral) {
    if (answer == nullptr) return neutral;
    return answer->result;
}

// Null parts become empty but the backslash stays: key path "A" with a null value name gives "A\",
// and the answer has to be set under exactly that key.
std::string registryKey(const char* keyPath, const char* valueName) {
    return std::string(keyPath != nullptr ? keyPath : "") + "\\" + (valueName != nullptr ? valueName : "");
}

}  // namespace

// Null is replaced by the empty text before the lookup, so operations without a key argument find
// the answer set under "".
const Answer* RecordingBackEnd::answerFor(const char* operation, const char* key) const {
    return answers.find(operation, key != nullptr ? key : "");
}

// Handles three cases in order: no answer makes an error with code -1 that names the operation, a
// failing answer gives its own code and message, and otherwise the caller's chain is released. The
// null test must come first because the others read the answer.
void RecordingBackEnd::reportError(ErrorChain** error, const char* operation, const Answer* answer) {
    if (answer == nullptr) {
        makeError(error, kLocation, -1, "RecordingBackEnd: no answer for %s", operation);
        return;
    }
    if (answer->fails()) {
        // Passed through "%s" so that a percent sign in a test's message is not read as a format
        // directive.
        makeError(error, kLocation, answer->errorCode, "%s", answer->errorMessage.c_str());
        return;
    }
    // Success hands the caller's chain to release as well, so the pointer must be initialised
    // before the call.
    ErrorChain::release(error);
}

int32_t RecordingBackEnd::EvaluateCondition(const char* expression) {
    calls.note("EvaluateCondition", expression);
    const Answer* answer = answerFor("EvaluateCondition", expression);
    if (answer == nullptr) return Installer::EvaluateCondition(expression);
    // A failing answer and one with result -1 look the same to the caller.
    return answer->fails() ? -1 : answer->result;
}

// Looks under its own name first, then under ExpandToString, so one answer can serve both forms of
// expansion. When both are set for the expression, the one under its own name wins.
int32_t RecordingBackEnd::ExpandString(const char* expression, char* buffer, int32_t size, int32_t flags) {
    calls.note("ExpandString", expression, flags);
    const Answer* answer = answerFor("ExpandString", expression);
    if (answer == nullptr) answer = answerFor("ExpandToString", expression);
    if (answer == nullptr) return Installer::ExpandString(expression, buffer, size, flags);
    if (answer->fails()) {
        // Failure empties the buffer and returns 0; a successful expansion to the empty text
        // returns 1 instead, so the two can be told apart.
        copyText(buffer, size, "");
        return 0;
    }
    copyText(buffer, size, answer->text);
    // Counts the whole text and its terminator even if the buffer cut it: "abcdef" into 4 bytes
    // stores "abc" and returns 7, and a result above size shows the cut.
    return static_cast<int32_t>(answer->text.size()) + 1;
}

int32_t RecordingBackEnd::ExpandToString(const char* expression, String* out, int32_t flags) {
    calls.note("ExpandToString", expression, flags);
    const Answer* answer = answerFor("ExpandToString", expression);
    if (answer == nullptr) answer = answerFor("ExpandString", expression);
    if (answer == nullptr) return Installer::ExpandToString(expression, out, flags);
    // The output string keeps its former content here, where ExpandString would empty its buffer.
    if (answer->fails()) return 0;
    if (out != nullptr) out->assign(answer->text.c_str());
    // The length is returned even when out is null, by the same count as in ExpandString.
    return static_cast<int32_t>(answer->text.size()) + 1;
}

int32_t RecordingBackEnd::GetTempFileName(char* buffer, int32_t size) {
    calls.note("GetTempFileName");
    const Answer* answer = answerFor("GetTempFileName", nullptr);
    // Missing and failing answers end alike, with the buffer untouched. On success the number
    // returned is the answer's result, not the text's length, so a test sets both.
    if (answer == nullptr || answer->fails()) return -1;
    copyText(buffer, size, answer->text);
    return answer->result;
}

int32_t RecordingBackEnd::OpenHelpURL(InstallerUI*) {
    calls.note("OpenHelpURL");
    return resultOr(answerFor("OpenHelpURL", nullptr), 0);
}

// The alias alone stands for the entry, in the log and as the key. Nothing is created: an answer
// that does not fail just releases the chain.
void RecordingBackEnd::createEmbeddedInstaller(ErrorChain** error, const InstallationEntry& entry) {
    calls.note("createEmbeddedInstaller", entry.record.alias);
    reportError(error, "createEmbeddedInstaller", answerFor("createEmbeddedInstaller", entry.record.alias));
}

int32_t RecordingBackEnd::uninstallOtherApplication(InstallerUI* ui, const char* applicationName,
                                                    const char* actionLogPath, bool backup) {
    calls.note("uninstallOtherApplication", applicationName, actionLogPath, backup);
    const Answer* answer = answerFor("uninstallOtherApplication", applicationName);
    if (answer == nullptr) return Installer::uninstallOtherApplication(ui, applicationName, actionLogPath, backup);
    return answer->result;
}

bool RecordingBackEnd::hasUninstallEntry(const char* name, int32_t flags) {
    calls.note("hasUninstallEntry", name, flags);
    const Answer* answer = answerFor("hasUninstallEntry", name);
    if (answer == nullptr) return Installer::hasUninstallEntry(name, flags);
    // Once an answer exists the engine's own search is not run, so a failing answer gives false
    // without falling back.
    return asBool(answer);
}

int32_t RecordingBackEnd::findApplicationsByPublisher(GrowableArray<String>* out, const char* nameFilter,
                                                      const char* publisher, int32_t flags) {
    calls.note("findApplicationsByPublisher", nameFilter, publisher, flags);
    const Answer* answer = answerFor("findApplicationsByPublisher", publisher);
    if (answer == nullptr) return Installer::findApplicationsByPublisher(out, nameFilter, publisher, flags);
    if (out != nullptr) {
        // Items are added after what the array already holds. The return value comes from the
        // answer's result and is not derived from the list, so a test that wants them to agree
        // sets both.
        for (const std::string& item : answer->list) (void)out->append(String(item.c_str()));
    }
    return answer->result;
}

bool RecordingBackEnd::runExternalUninstaller(const char* name, int32_t flags, InstallerUI* ui, const char* arguments) {
    calls.note("runExternalUninstaller", name, flags, arguments);
    const Answer* answer = answerFor("runExternalUninstaller", name);
    if (answer == nullptr) return Installer::runExternalUninstaller(name, flags, ui, arguments);
    return asBool(answer);
}

void RecordingBackEnd::registerApplication(ErrorChain** error) {
    calls.note("registerApplication");
    const Answer* answer = answerFor("registerApplication", nullptr);
    // Tested before reportError, which would turn a missing answer into an error instead of
    // letting the engine's own registration run.
    if (answer == nullptr) {
        Installer::registerApplication(error);
        return;
    }
    reportError(error, "registerApplication", answer);
}

int32_t RecordingBackEnd::countInstalledApplications() {
    calls.note("countInstalledApplications");
    return resultOr(answerFor("countInstalledApplications", nullptr), 0);
}

bool RecordingBackEnd::unregisterApplication(const char* name) {
    calls.note("unregisterApplication", name);
    const Answer* answer = answerFor("unregisterApplication", name);
    if (answer == nullptr) return Installer::unregisterApplication(name);
    return asBool(answer);
}

// The directory is logged but not part of the key, so the same executable in two directories gets
// the same answer.
bool RecordingBackEnd::isAppRunning(const char* executable, const char* directory) {
    calls.note("isAppRunning", executable, directory);
    return asBool(answerFor("isAppRunning", executable));
}

bool RecordingBackEnd::stopApp(const char* executable, int32_t mode, const char* directory) {
    calls.note("stopApp", executable, mode, directory);
    return asBool(answerFor("stopApp", executable));
}

bool RecordingBackEnd::setEnvironmentVariable(const char* name, const char* value, int32_t kind, StringBuilder* entry,
                                              InstallerUI*, int32_t flags) {
    calls.note("setEnvironmentVariable", name, value, kind, flags);
    const Answer* answer = answerFor("setEnvironmentVariable", name);
    // Depends on the answer not failing, not on its result: an answer with result 0 still appends
    // its text while the call returns false.
    if (answer != nullptr && entry != nullptr && !answer->fails()) entry->append(answer->text.c_str());
    return asBool(answer);
}

bool RecordingBackEnd::undoEnvironmentVariable(const char* entry, InstallerUI*) {
    calls.note("undoEnvironmentVariable", entry);
    return asBool(answerFor("undoEnvironmentVariable", entry));
}

bool RecordingBackEnd::broadcastEnvironmentChange() {
    calls.note("broadcastEnvironmentChange");
    return asBool(answerFor("broadcastEnvironmentChange", nullptr));
}

// Keyed by the file alone, so writes of several values to one file share an answer; the logged
// lines tell them apart.
bool RecordingBackEnd::writeIniFile(const char* file, const char* section, const char* key, const char* value,
                                    int32_t kind, const char* positionKey) {
    calls.note("writeIniFile", file, section, key, value, kind, positionKey);
    return asBool(answerFor("writeIniFile", file));
}

bool RecordingBackEnd::setIniValue(const char* file, const char* section, const char* key, const char* value,
                                   int32_t kind, char* entry, int32_t entrySize, InstallerUI*, bool isPath,
                                   const char* beforeKey) {
    // The entry buffer and its size are left out, so an expected line ends with the path flag and
    // the key to insert before.
    calls.note("setIniValue", file, section, key, value, kind, isPath, beforeKey);
    const Answer* answer = answerFor("setIniValue", file);
    // A missing or failing answer leaves the caller's entry buffer as it was.
    if (answer != nullptr && !answer->fails()) copyText(entry, entrySize, answer->text);
    return asBool(answer);
}

bool RecordingBackEnd::undoIniValue(const char* entry, InstallerUI*) {
    calls.note("undoIniValue", entry);
    return asBool(answerFor("undoIniValue", entry));
}

bool RecordingBackEnd::createShortcut(int32_t type, const char* linkPath, const char* target, const char* description,
                                      const char* arguments, const char* startDirectory, const char* icon, char* entry,
                                      int32_t entrySize, int32_t flags, InstallerUI*) {
    // The flags come last in the line, after the icon, since the entry buffer and its size between
    // them are not logged.
    calls.note("createShortcut", type, linkPath, target, description, arguments, startDirectory, icon, flags);
    const Answer* answer = answerFor("createShortcut", linkPath);
    if (answer != nullptr && !answer->fails()) copyText(entry, entrySize, answer->text);
    return asBool(answer);
}

bool RecordingBackEnd::removeShortcut(const char* entry, InstallerUI*) {
    calls.note("removeShortcut", entry);
    return asBool(answerFor("removeShortcut", entry));
}

void RecordingBackEnd::runProgram(ErrorChain** error, const char* program, const char* arguments, int32_t flags,
                                  const char* workingDirectory, InstallerUI*, int32_t pollMilliseconds, String* output,
                                  RunProgramDesc*) {
    calls.note("runProgram", program, arguments, flags, workingDirectory, pollMilliseconds);
    const Answer* answer = answerFor("runProgram", program);
    // Output is set only by an answer that does not fail. Otherwise it keeps its content and
    // reportError below tells the caller why.
    if (answer != nullptr && !answer->fails() && output != nullptr) output->assign(answer->text.c_str());
    reportError(error, "runProgram", answer);
}

void RecordingBackEnd::setConfigFilePath(const char* path) {
    calls.note("setConfigFilePath", path);
    // A null path is stored as empty, because assigning a null pointer to a std::string is
    // undefined.
    configFilePath_ = path != nullptr ? path : "";
}

bool RecordingBackEnd::getConfigFilePath(char* buffer, int32_t size) {
    calls.note("getConfigFilePath");
    // False means only that the buffer has no room. A path that was not set gives true with the
    // empty text, and a long path is cut.
    if (buffer == nullptr || size < 1) return false;
    copyText(buffer, size, configFilePath_);
    return true;
}

int32_t RecordingBackEnd::getActionLogPath(const char* name, char* buffer, int32_t size) {
    calls.note("getActionLogPath", name);
    const Answer* answer = answerFor("getActionLogPath", name);
    if (answer == nullptr) return Installer::getActionLogPath(name, buffer, size);
    // A failing answer leaves the buffer alone and still returns its result, so the test chooses
    // the number that the engine sees.
    if (!answer->fails()) copyText(buffer, size, answer->text);
    return answer->result;
}

int32_t RecordingBackEnd::addFirewallApplication(const char* path, const char* name) {
    calls.note("addFirewallApplication", path, name);
    return resultOr(answerFor("addFirewallApplication", path), 2);
}

int32_t RecordingBackEnd::removeFirewallApplication(const char* path) {
    calls.note("removeFirewallApplication", path);
    return resultOr(answerFor("removeFirewallApplication", path), 2);
}

// The port record is neither read nor logged, so null is accepted and different ports share the
// answer under the empty key.
int32_t RecordingBackEnd::addFirewallPort(const FirewallPortDesc*) {
    calls.note("addFirewallPort");
    return resultOr(answerFor("addFirewallPort", nullptr), 2);
}

int32_t RecordingBackEnd::undoFirewallPort(const char* entry) {
    calls.note("undoFirewallPort", entry);
    return resultOr(answerFor("undoFirewallPort", entry), 2);
}

int32_t RecordingBackEnd::readWinRegValue(const char* place, const char* keyPath, const char* valueName, char* buffer,
                                          int32_t size, int32_t flags) {
    calls.note("readWinRegValue", place, keyPath, valueName, flags);
    // Key path "Software\App" with value name "Path" is looked up as "Software\App\Path". The
    // place is only logged, so the same key under two places shares an answer.
    const Answer* answer = answers.find("readWinRegValue", registryKey(keyPath, valueName));
    if (answer == nullptr) return -1;
    // Result 0 alone fills the buffer; another result is returned as it is, with the buffer
    // untouched.
    if (answer->result == 0) copyText(buffer, size, answer->text);
    return answer->result;
}

int32_t RecordingBackEnd::readWinRegValueWildcard(const char* place, const char* keyPattern, const char* valueName,
                                                  char* buffer, int32_t size, const char* preferredKey, char wildcard,
                                                  int32_t flags) {
    // The wildcard is wrapped in a string because a plain char would take the log's number form:
    // '*' would appear as 42.
    calls.note("readWinRegValueWildcard", place, keyPattern, valueName, preferredKey, std::string(1, wildcard), flags);
    // No matching takes place: the pattern is part of the key as literal text, so the answer is
    // set under the pattern, not under a key it would match.
    const Answer* answer = answers.find("readWinRegValueWildcard", registryKey(keyPattern, valueName));
    if (answer == nullptr) return 1;
    if (answer->result == 0) copyText(buffer, size, answer->text);
    return answer->result;
}

void RecordingBackEnd::getWinRegStrMatch(ErrorChain** error, String* out, const char* place, const char* keyPath,
                                         const char* subkeyPattern, const char* valueName, const char* matchValueName,
                                         const char* matchValuePattern) {
    calls.note("getWinRegStrMatch", place, keyPath, subkeyPattern, valueName, matchValueName, matchValuePattern);
    // The subkey and value patterns do not take part in the lookup; searches below one key path
    // differ only in their logged lines.
    const Answer* answer = answerFor("getWinRegStrMatch", keyPath);
    if (answer != nullptr && !answer->fails() && out != nullptr) out->assign(answer->text.c_str());
    reportError(error, "getWinRegStrMatch", answer);
}

void RecordingBackEnd::getSystemDirectory(ErrorChain** error, const char* name, String* path) {
    calls.note("getSystemDirectory", name);
    const Answer* answer = answerFor("getSystemDirectory", name);
    if (answer != nullptr && !answer->fails() && path != nullptr) path->assign(answer->text.c_str());
    reportError(error, "getSystemDirectory", answer);
}

bool RecordingBackEnd::readLogVariable(const char* logPath, const char* name, char* buffer, int32_t size) {
    calls.note("readLogVariable", logPath, name);
    const Answer* answer = answerFor("readLogVariable", name);
    // Also guards the use of the answer below. A result of 0 counts as not found even if the
    // answer has text, so a variable that exists needs a non-zero result.
    if (!asBool(answer)) return false;
    copyText(buffer, size, answer->text);
    return true;
}

String RecordingBackEnd::getCleanupLogPath() {
    calls.note("getCleanupLogPath");
    const Answer* answer = answerFor("getCleanupLogPath", nullptr);
    // The text is taken without asking whether the answer fails.
    return String(answer != nullptr ? answer->text.c_str() : "");
}

// Reads nothing: the file sets already held stay as they are, and a test fills them itself if the
// engine is to see some.
int32_t RecordingBackEnd::readFileSets() {
    calls.note("readFileSets");
    return resultOr(answerFor("readFileSets", nullptr), -1);
}

int32_t RecordingBackEnd::install(InstallerUI*) {
    calls.note("install");
    return resultOr(answerFor("install", nullptr), -1);
}

// Null and empty backup paths share the empty key, but the log separates them as "uninstall(null)"
// and "uninstall()".
int32_t RecordingBackEnd::uninstall(InstallerUI*, const char* backupPath) {
    calls.note("uninstall", backupPath);
    return resultOr(answerFor("uninstall", backupPath), -1);
}

int32_t RecordingBackEnd::prepareUninstall(InstallerUI*, const char* backupPath) {
    calls.note("prepareUninstall", backupPath);
    return resultOr(answerFor("prepareUninstall", backupPath), -1);
}

int32_t RecordingBackEnd::revertUninstall(InstallerUI*) {
    calls.note("revertUninstall");
    return resultOr(answerFor("revertUninstall", nullptr), -1);
}

void RecordingBackEnd::initUninstall(InstallerUI*, PFileConsole*) {
    calls.note("initUninstall");
    const Answer* answer = answerFor("initUninstall", nullptr);
    // The operation has neither a return value nor an error chain, so an exception is how a
    // failure reaches the engine.
    if (answer != nullptr && answer->fails()) throw InstallerError("%s", answer->errorMessage.c_str());
}

void RecordingBackEnd::showCleanupLog(InstallerUI*) { calls.note("showCleanupLog"); }

int32_t RecordingBackEnd::processCleanupLog(InstallerUI*) {
    calls.note("processCleanupLog");
    return resultOr(answerFor("processCleanupLog", nullptr), -1);
}

int32_t RecordingBackEnd::uninstallLegacyApplications(InstallerUI*) {
    calls.note("uninstallLegacyApplications");
    // Set before the answer is examined, so the flag stays set even when the failing answer
    // throws.
    legacyUninstalled_ = 1;
    const Answer* answer = answerFor("uninstallLegacyApplications", nullptr);
    if (answer != nullptr && answer->fails()) throw InstallerError("%s", answer->errorMessage.c_str());
    return resultOr(answer, -1);
}

int32_t RecordingBackEnd::RunFiles(InstallerUI*, const char* tag) {
    calls.note("RunFiles", tag);
    return resultOr(answerFor("RunFiles", tag), -1);
}

void RecordingBackEnd::rewriteActionLogVariables() {
    calls.note("rewriteActionLogVariables");
    const Answer* answer = answerFor("rewriteActionLogVariables", nullptr);
    // Without this test a missing answer would be dereferenced below. The call returns normally
    // only for an answer that does not fail.
    if (answer == nullptr) throw InstallerError("RecordingBackEnd: no answer for %s", "rewriteActionLogVariables");
    if (answer->fails()) throw InstallerError("%s", answer->errorMessage.c_str());
}

int32_t RecordingBackEnd::findLegacyApplications(InstallerUI*, bool uninstallation) {
    calls.note("findLegacyApplications", uninstallation);
    const Answer* answer = answerFor("findLegacyApplications", nullptr);
    // Leaves the state and the count as they were instead of resetting them to 0.
    if (answer == nullptr) return 0;
    // An answer with result 2 and three list items leaves state 2 and count 3, and returns 2.
    previousInstallationState_ = answer->result;
    legacyApplications_ = static_cast<int32_t>(answer->list.size());
    return answer->result;
}

int32_t RecordingBackEnd::findPreviousInstallations(bool uninstallation) {
    calls.note("findPreviousInstallations", uninstallation);
    const Answer* answer = answerFor("findPreviousInstallations", nullptr);
    if (answer == nullptr) return 0;
    // Other results keep the state that an earlier findLegacyApplications may have left. The count
    // below is replaced in either case, so a result of 0 with an empty list sets it to 0.
    if (answer->result == 1) previousInstallationState_ = 2;
    legacyActionLogs_ = static_cast<int32_t>(answer->list.size());
    return answer->result;
}

int32_t RecordingBackEnd::findExternalLegacyApplications() {
    calls.note("findExternalLegacyApplications");
    return resultOr(answerFor("findExternalLegacyApplications", nullptr), 0);
}

// No variable is set here; the engine gets just the number, and a test sets the variables it needs
// separately.
int32_t RecordingBackEnd::loadActionLogVariables() {
    calls.note("loadActionLogVariables");
    return resultOr(answerFor("loadActionLogVariables", nullptr), 0);
}

void RecordingBackEnd::loadPreviousInstallationVariables(const char* actionLogPath) {
    calls.note("loadPreviousInstallationVariables", actionLogPath);
    // The path is logged but the lookup uses the empty key, so one failing answer makes the call
    // throw for whichever path is given.
    const Answer* answer = answerFor("loadPreviousInstallationVariables", nullptr);
    if (answer != nullptr && answer->fails()) throw InstallerError("%s", answer->errorMessage.c_str());
}

}  // namespace ostra_test
