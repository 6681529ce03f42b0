// A back end for the engine's tests: an Installer whose back-end operations write down every call
// (calls) and answer from a table (answers), so a test decides what the machine says and sees
// what the engine asked of it.
//
// It overrides what the platform back end overrides. An operation with an answer gives it; one
// without gives the engine's own body where the engine has one, else a neutral failure: false,
// -1 (0 for countInstalledApplications and OpenHelpURL, 2 for the firewall), an error chain
// "RecordingBackEnd: no answer for <operation>". The condition and expansion operations answer
// from the table when it has the expression, else the engine answers.
//
// Keys (the argument that tells calls apart; null texts are the empty key): the application or
// entry name, the publisher, the executable, the environment variable's name, the INI file, the
// shortcut's link path, the program, the firewall path or entry, the action-log entry of an undo,
// the expression of EvaluateCondition, ExpandString and ExpandToString; for the machine's
// services the registry key path and value name joined by a backslash (readWinRegValue,
// readWinRegValueWildcard), the key path (getWinRegStrMatch), the folder name
// (getSystemDirectory), the variable name (readLogVariable), the tag (RunFiles). Without an
// answer readWinRegValueWildcard gives 1, getCleanupLogPath the empty text, and
// rewriteActionLogVariables throws an InstallerError with the neutral message.
#pragma once

#include <string>

#include "model/Installer.h"

#include "model_common/AnswerTable.h"
#include "model_common/CallLog.h"

namespace ostra_test {

class RecordingBackEnd : public Installer {
public:
    CallLog calls;
    AnswerTable answers;

    // The current dialog and sub-dialog, which only the navigation moves otherwise.
    void setPosition(int32_t dialog, int32_t sub) {
        currentDialog_ = dialog;
        currentSubDialog_ = sub;
    }

    // The variables, conditions and expansion.
    int32_t EvaluateCondition(const char* expression) override;
    int32_t ExpandString(const char* expression, char* buffer, int32_t size, int32_t flags) override;
    int32_t ExpandToString(const char* expression, String* out, int32_t flags) override;

    // The interface operations that the back end supplies.
    int32_t GetTempFileName(char* buffer, int32_t size) override;
    int32_t OpenHelpURL(InstallerUI* ui) override;

    void createEmbeddedInstaller(ErrorChain** error, const InstallationEntry& entry) override;
    int32_t uninstallOtherApplication(InstallerUI* ui, const char* applicationName, const char* actionLogPath,
                                      bool backup) override;
    bool hasUninstallEntry(const char* name, int32_t flags) override;
    int32_t findApplicationsByPublisher(GrowableArray<String>* out, const char* nameFilter, const char* publisher,
                                        int32_t flags) override;
    bool runExternalUninstaller(const char* name, int32_t flags, InstallerUI* ui, const char* arguments) override;
    void registerApplication(ErrorChain** error) override;
    int32_t countInstalledApplications() override;
    bool unregisterApplication(const char* name) override;
    bool isAppRunning(const char* executable, const char* directory) override;
    bool stopApp(const char* executable, int32_t mode, const char* directory) override;
    bool setEnvironmentVariable(const char* name, const char* value, int32_t kind, StringBuilder* entry,
                                InstallerUI* ui, int32_t flags) override;
    bool undoEnvironmentVariable(const char* entry, InstallerUI* ui) override;
    bool broadcastEnvironmentChange() override;
    bool writeIniFile(const char* file, const char* section, const char* key, const char* value, int32_t kind,
                      const char* positionKey) override;
    bool setIniValue(const char* file, const char* section, const char* key, const char* value, int32_t kind,
                     char* entry, int32_t entrySize, InstallerUI* ui, bool isPath, const char* beforeKey) override;
    bool undoIniValue(const char* entry, InstallerUI* ui) override;
    bool createShortcut(int32_t type, const char* linkPath, const char* target, const char* description,
                        const char* arguments, const char* startDirectory, const char* icon, char* entry,
                        int32_t entrySize, int32_t flags, InstallerUI* ui) override;
    bool removeShortcut(const char* entry, InstallerUI* ui) override;
    void runProgram(ErrorChain** error, const char* program, const char* arguments, int32_t flags,
                    const char* workingDirectory, InstallerUI* ui, int32_t pollMilliseconds, String* output,
                    RunProgramDesc* extended) override;
    // Kept as the platform back end keeps it, not answered.
    void setConfigFilePath(const char* path) override;
    bool getConfigFilePath(char* buffer, int32_t size) override;
    int32_t getActionLogPath(const char* name, char* buffer, int32_t size) override;
    int32_t addFirewallApplication(const char* path, const char* name) override;
    int32_t removeFirewallApplication(const char* path) override;
    int32_t addFirewallPort(const FirewallPortDesc* port) override;
    int32_t undoFirewallPort(const char* entry) override;
    int32_t readWinRegValue(const char* place, const char* keyPath, const char* valueName, char* buffer, int32_t size,
                            int32_t flags) override;
    int32_t readWinRegValueWildcard(const char* place, const char* keyPattern, const char* valueName, char* buffer,
                                    int32_t size, const char* preferredKey, char wildcard, int32_t flags) override;
    void getWinRegStrMatch(ErrorChain** error, String* out, const char* place, const char* keyPath,
                           const char* subkeyPattern, const char* valueName, const char* matchValueName,
                           const char* matchValuePattern) override;
    void getSystemDirectory(ErrorChain** error, const char* name, String* path) override;
    bool readLogVariable(const char* logPath, const char* name, char* buffer, int32_t size) override;
    String getCleanupLogPath() override;
    int32_t readFileSets() override;
    int32_t install(InstallerUI* ui) override;
    // Keyed by the backup path.
    int32_t uninstall(InstallerUI* ui, const char* backupPath) override;
    int32_t prepareUninstall(InstallerUI* ui, const char* backupPath) override;
    // Does nothing unless its answer fails: then it throws an InstallerError with its message.
    void initUninstall(InstallerUI* ui, PFileConsole* debugLog) override;
    int32_t revertUninstall(InstallerUI* ui) override;
    void showCleanupLog(InstallerUI* ui) override;
    int32_t processCleanupLog(InstallerUI* ui) override;
    // Sets the legacy-removal flag, as the platform back end does; a failing answer throws an
    // InstallerError with its message.
    int32_t uninstallLegacyApplications(InstallerUI* ui) override;
    int32_t RunFiles(InstallerUI* ui, const char* tag) override;
    void rewriteActionLogVariables() override;
    // The searches answer what they find: findLegacyApplications leaves its result as the
    // previous-installation state and counts the answer's list as legacy applications,
    // findPreviousInstallations makes the state 2 for a result of 1 and counts the list as
    // legacy action logs. Without an answer they find nothing (0), loadActionLogVariables gives
    // 0, and loadPreviousInstallationVariables throws an InstallerError only for a failing answer.
    int32_t findLegacyApplications(InstallerUI* ui, bool uninstallation) override;
    int32_t findPreviousInstallations(bool uninstallation) override;
    int32_t findExternalLegacyApplications() override;
    int32_t loadActionLogVariables() override;
    void loadPreviousInstallationVariables(const char* actionLogPath) override;

private:
    const Answer* answerFor(const char* operation, const char* key) const;
    // The answer's error, or the neutral one when there is no answer; none for an answer that
    // does not fail.
    static void reportError(ErrorChain** error, const char* operation, const Answer* answer);

    std::string configFilePath_;
};

}  // namespace ostra_test
