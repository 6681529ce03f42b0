/*
 * Tests every listed program on each check and keeps two bits per entry: whether it runs now and
 * whether the log shows it. The log is rewritten when the two differ for some entry.
 */
#include "model/dialogs/RunningAppsCondition.h"

#include "model/Installer.h"
#include "model/InstallerUI.h"

int32_t RunningAppsCondition::check(Installer* installer, InstallerUI* ui) {
    if (installer == nullptr || ui == nullptr) return 1;
    bool anyRunning = false;
    bool changed = false;
    for (RunningAppEntry& entry : entries) {
        const char* application = entry.application.c_str() != nullptr ? entry.application.c_str() : "";
        const bool running = installer->isAppRunning(application, entry.directory.c_str());
        if (running) {
            entry.state |= RunningAppEntry::kRunning;
        } else {
            entry.state &= static_cast<uint8_t>(~RunningAppEntry::kRunning);
        }
        anyRunning = anyRunning || running;
        // Catches both directions: a program that started is running but not reported, one that
        // ended is reported but not running.
        changed = changed || running != ((entry.state & RunningAppEntry::kReported) != 0);
    }
    if (changed) {
        ui->clearLog();
        for (RunningAppEntry& entry : entries) {
            entry.state &= static_cast<uint8_t>(~RunningAppEntry::kReported);
            if ((entry.state & RunningAppEntry::kRunning) == 0) continue;
            ui->appendLog(entry.application.c_str(), false);
            entry.state |= RunningAppEntry::kReported;
        }
        // The names went in unflushed; this call flushes them together, even when none is left.
        ui->appendLog(nullptr, true);
    }
    return anyRunning ? 0 : 1;
}
