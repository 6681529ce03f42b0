// The engine: one object per installation or uninstallation run. It answers the front end's
// questions (InstallExchangeInfo) and declares the operations that touch the machine, which the
// platform back end supplies. The engine overrides an interface operation once its own body
// exists; until then the interface's neutral answer stands.
//
// The back-end block, in slot order. Operations without a body here are the back end's alone;
// the others have the engine's own body, which a back end may replace.
#pragma once

#include <cstdint>

#include "model/InstallExchangeInfo.h"
#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"

class StringBuilder;
struct FirewallPortDesc;
struct InstallationEntry;
struct InstallFileDesc;
struct RunProgramDesc;

class Installer : public InstallExchangeInfo {
public:
    Installer() = default;
    ~Installer() override;

    // A new back end for one embedded installation, initialised from its record and taken over
    // by this installer.
    virtual void createEmbeddedInstaller(ErrorChain** error, const InstallationEntry& entry) = 0;
    // Removes another installed application inside this process; 0 on success. Engine: -1.
    virtual int32_t uninstallOtherApplication(InstallerUI* ui, const char* applicationName, const char* actionLogPath,
                                              bool backup);
    // Sets a variable from an assignment text "[NAME]='value'".
    virtual int32_t AssignVariable(const char* assignment);
    virtual int32_t ResetVariable(const char* name, int32_t kind);
    // Whether the system's list of installed programs has an entry of that name (null: this
    // product); flag bit 0 selects the 32-bit view. Engine: false.
    virtual bool hasUninstallEntry(const char* name, int32_t flags);
    // The entries of that publisher into *out (when given); their number. Engine: 0.
    virtual int32_t findApplicationsByPublisher(GrowableArray<String>* out, const char* nameFilter,
                                                const char* publisher, int32_t flags);
    // Runs an installed application's registered uninstaller. Engine: true.
    virtual bool runExternalUninstaller(const char* name, int32_t flags, InstallerUI* ui, const char* arguments);
    // Writes the product's entry in the list of installed programs. Engine: succeeds, doing nothing.
    virtual void registerApplication(ErrorChain** error);
    virtual int32_t countInstalledApplications() = 0;
    // Removes an entry of the list of installed programs. Engine: true.
    virtual bool unregisterApplication(const char* name);
    virtual bool isAppRunning(const char* executable, const char* directory) = 0;
    virtual bool stopApp(const char* executable, int32_t mode, const char* directory) = 0;
    // Kinds 1 replace, 2 append, 3 insert, 4 remove; the action-log entry goes to *entry.
    virtual bool setEnvironmentVariable(const char* name, const char* value, int32_t kind, StringBuilder* entry,
                                        InstallerUI* ui, int32_t flags) = 0;
    virtual bool undoEnvironmentVariable(const char* entry, InstallerUI* ui) = 0;
    // Tells running programs that the environment changed.
    virtual bool broadcastEnvironmentChange() = 0;
    // A plain INI write, recorded nowhere.
    virtual bool writeIniFile(const char* file, const char* section, const char* key, const char* value, int32_t kind,
                              const char* positionKey) = 0;
    // An INI change whose undo record goes to entry.
    virtual bool setIniValue(const char* file, const char* section, const char* key, const char* value, int32_t kind,
                             char* entry, int32_t entrySize, InstallerUI* ui, bool isPath, const char* beforeKey) = 0;
    virtual bool undoIniValue(const char* entry, InstallerUI* ui) = 0;
    // A text-file modification whose undo record goes to entry.
    virtual bool modifyFile(const char* target, const char* source, int32_t kind, char* entry, int32_t entrySize,
                            InstallerUI* ui);
    virtual bool undoFileModification(const char* entry, InstallerUI* ui);
    // Types 2 file, 3 URL, 4 uninstall; flag bit 0 runs the target as administrator.
    virtual bool createShortcut(int32_t type, const char* linkPath, const char* target, const char* description,
                                const char* arguments, const char* startDirectory, const char* icon, char* entry,
                                int32_t entrySize, int32_t flags, InstallerUI* ui) = 0;
    virtual bool removeShortcut(const char* entry, InstallerUI* ui) = 0;
    // Runs a program or, with flag 1, opens a document through the shell's "open" verb.
    virtual void runProgram(ErrorChain** error, const char* program, const char* arguments, int32_t flags,
                            const char* workingDirectory, InstallerUI* ui, int32_t pollMilliseconds, String* output,
                            RunProgramDesc* extended) = 0;
    virtual bool copyFile(const char* from, const char* to);
    // The -configFile path.
    virtual void setConfigFilePath(const char* path) = 0;
    virtual bool getConfigFilePath(char* buffer, int32_t size) = 0;
    // Called after each installed file. Engine: does nothing.
    virtual void afterFileInstalled(const char* path, const InstallFileDesc& file);
    // The action-log path of an installed application: 1 when found, 0 when not, 4096 (the
    // size to provide) for a null name or buffer. Engine: 0.
    virtual int32_t getActionLogPath(const char* name, char* buffer, int32_t size);
    // The firewall: 0 success, 1 a non-fatal failure, 2 an error.
    virtual int32_t addFirewallApplication(const char* path, const char* name) = 0;
    virtual int32_t removeFirewallApplication(const char* path) = 0;
    virtual int32_t addFirewallPort(const FirewallPortDesc* port) = 0;
    virtual int32_t undoFirewallPort(const char* entry) = 0;
};
