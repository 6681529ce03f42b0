// An engine that walks a list of pages as the console's page loop meets them: each page's
// dialog condition is a function of the test (2: the page has none), a move away from a page
// whose condition gives 0 is refused with -1 (it is entered again), and a move onto "Finish"
// finishes the walk. Every page entered is shown through the front end, as the real engine shows
// it. The exit confirmation may come from another thread, or from the front end's action.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/dialogs/DialogDesc.h"
#include "model/dialogs/DlgCondition.h"
#include "model/InstallerUI.h"
#include "support/containers/CountedPtr.h"

#include "model_common/DescribedBackEnd.h"

namespace ostra_test {

class PageWalkEngine : public DescribedBackEnd {
public:
    using Condition = std::function<int32_t()>;

    // Appends a page; without a condition it has none (2), with one it holds a condition object
    // as such pages do. Returns the page, for its controls and fields, until the next is added.
    DialogDesc& addPage(const char* name, int32_t specialFlags = 0, Condition condition = nullptr) {
        DialogDesc page;
        page.set(name, "");
        page.specialFlags = specialFlags;
        if (condition) page.conditionObject = CountedPtr<DlgCondition>(new HeldCondition);
        (void)dialogs_.append(page);
        conditions_.push_back(condition ? std::move(condition) : [] { return 2; });
        return dialogs_[dialogs_.count() - 1];
    }

    std::atomic<int32_t> exitConfirmed{0};
    int32_t errors = 0;
    // Every test of a page's condition, in order.
    std::vector<std::string> checks;
    // Runs at each test of a condition, before it is answered.
    std::function<void()> onCheck;
    // Runs at each move, before it is made: where the real engine enters pages.
    std::function<void()> onShift;

    int32_t StartDialogs(InstallerUI* ui) override {
        calls.note("StartDialogs");
        position_ = 0;
        if (ui != nullptr && dialogs_.count() > 0) ui->showDialog(0);
        return 0;
    }
    void DoButtonAction(InstallerUI*, const char* action) override {
        calls.note("DoButtonAction", action);
        if (std::string(action) == "ExitConfirmed") exitConfirmed = 1;
    }
    int32_t IsFinished() override { return finished_; }
    int32_t IsExitConfirmed() override { return exitConfirmed.load(); }
    int32_t HasErrors() override { return errors; }
    int32_t GetCurrentDialog() override { return position_; }
    int32_t GetCurrentSubDialog() override { return -1; }
    DialogDesc* GetDialog(int32_t dialog, int32_t) override {
        return dialog >= 0 && dialog < dialogs_.count() ? &dialogs_[dialog] : nullptr;
    }
    int32_t CheckDialogCondition(InstallerUI*) override {
        if (onCheck) onCheck();
        checks.push_back(dialogs_[position_].name.c_str());
        return conditions_[size_t(position_)]();
    }
    int32_t ShiftDialogNext(InstallerUI* ui, int32_t steps) override {
        calls.note("ShiftDialogNext", dialogs_[position_].name, steps);
        if (onShift) onShift();
        if (conditions_[size_t(position_)]() == 0) return -1;
        if (++position_ >= dialogs_.count()) {
            position_ = dialogs_.count() - 1;
            finished_ = 1;
            errors = 1;
            return 0;
        }
        if (std::string(dialogs_[position_].name) == "Finish") finished_ = 1;
        ui->showDialog(position_);
        return 0;
    }

private:
    // What the page's own test stands for; the walk asks the test's function instead.
    class HeldCondition : public DlgCondition {
    public:
        int32_t check(Installer*, InstallerUI*) override { return 1; }
    };

    std::vector<Condition> conditions_;
    int32_t position_ = -1;
};

}  // namespace ostra_test
