// What the console and the graphical front end share: the exit code the engine may store, the
// console's input provider, the uninstall-mode and ignore-errors flags, and the installer the
// front end drives.
#pragma once

#include <cstdint>
#include <memory>

#include "model/InstallerFrontEnd.h"
#include "textui/ConsoleIO.h"
#include "textui/InputProvider.h"

class GenericUI : public InstallerFrontEnd {
public:
    // The input provider names that are not paths of an answer file.
    static constexpr const char* kAutoInstall = "autoInstall";
    static constexpr const char* kAutoUninstall = "autoUninstall";
    static constexpr const char* kUninstall = "uninstall";
    // The default titles of showMessage's kinds.
    static constexpr const char* kInformationTitle = "Ostra Group Installer Information";
    static constexpr const char* kWarningTitle = "Ostra Group Installer Warning";
    static constexpr const char* kErrorTitle = "Ostra Group Installer Error";

    // The title a message of showMessage gets: the given one when it is not empty, else, unless
    // the flags ask for none, the kind's default title; null for none.
    static const char* messageTitle(const char* title, int32_t kind, int32_t flags);

    GenericUI(int32_t uninstallMode, int32_t ignoreErrors);
    // Deletes the input provider.
    ~GenericUI() override;

    // The operations that this build's front ends leave without effect: 0, or nothing.
    int32_t showDialog(int32_t dialog) override;
    int32_t showSubDialog(int32_t dialog, int32_t sub) override;
    int32_t updateNavigation(int32_t dialog, int32_t sub) override;
    int32_t refreshDialog(int32_t dialog, int32_t sub, int32_t flags, bool restoreFocus) override;
    int32_t refreshFields() override;
    int32_t refreshControls() override;
    void showControls(int32_t dialog, int32_t sub, bool show) override;
    int32_t finishDialog(int32_t dialog) override;
    int32_t finishSubDialog(int32_t dialog, int32_t sub) override;
    int32_t commitFields(int32_t dialog) override;
    int32_t commitSubDialogFields(int32_t dialog, int32_t sub) override;
    int32_t clearTasks() override;
    int32_t destroySubDialog() override;
    int32_t retainControl(const char* name) override;
    int32_t enableButtons(bool enable) override;
    void processEvents() override;
    int32_t setProgress(int32_t percent) override;
    int32_t setStatusText(const char* text) override;
    int32_t pumpEvents() override;
    void clearLog() override;
    int32_t setTaskState(const char* taskName, const char* label, int32_t state) override;
    void windowCommand(int32_t op) override;

    int32_t getIgnoreErrors() override;
    const char* getName() override;
    // Stores the code; a later call replaces it.
    void setExitCode(int32_t code) override;

    // The empty name gives the interactive provider, "uninstall" the same in uninstall mode;
    // "autoInstall" and "autoUninstall" (compared with case) the unattended provider without an
    // answer file; any other name is the path of an answer file for it, checked at once: when it
    // is not one, its messages stay and the interactive provider takes its place. The new
    // provider replaces the one held before, which is deleted before the new one opens. 0, or 1
    // when the new provider cannot be used (-1 when none could be made).
    int32_t selectInputProvider(const char* name) override;
    // Calls the procedure on the calling thread.
    int32_t run(RunProcedure procedure, InstallerRunContext* context) override;
    void startInitialization(InstallerRunContext* context, PFileConsole* log) override;
    void setInstaller(Installer* installer) override { installer_ = installer; }
    Installer* getInstaller() override { return installer_; }

    bool exitCodeSet() const { return exitCodeSet_ != 0; }
    int32_t exitCode() const { return exitCode_; }
    InputProvider* inputProvider() const { return inputProvider_.get(); }
    bool uninstallMode() const { return uninstallMode_ != 0; }
    // The console the interactive provider reads and writes (the process's own unless set);
    // not owned, and it must outlive the provider.
    void setConsoleIO(ConsoleIO& console) { console_ = &console; }
    ConsoleIO& consoleIO() const { return *console_; }

protected:
    // A run the user cancelled ends with kCancelledRun, unless the engine stored a code.
    void storeCancelledExitCode();
    // The stored exit code when there is one, else the result.
    int32_t resultOrExitCode(int32_t result) const { return exitCodeSet_ != 0 ? exitCode_ : result; }

    int32_t exitCode_ = 0;
    int32_t exitCodeSet_ = 0;
    std::unique_ptr<InputProvider> inputProvider_;
    int32_t uninstallMode_ = 0;
    int32_t ignoreErrors_ = 0;
    // Not owned.
    Installer* installer_ = nullptr;
    ConsoleIO* console_ = &hostConsoleIO();
};
