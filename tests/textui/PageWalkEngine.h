// An engine that walks a list of pages as the console's page loop meets them: each page's
// dialog condition is a function of the test (2: the page has none), a move away from a page
// whose condition gives 0 is refused with -1 (it is entered again), and a move onto "Finish"
// finishes the walk. The exit confirmation may come from another thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/dialogs/DialogDesc.h"

#include "model_common/DescribedBackEnd.h"

namespace ostra_test {

class PageWalkEngine : public DescribedBackEnd {
public:
    using Condition = std::function<int32_t()>;

    // Appends a page; without a condition it has none (2).
    void addPage(const char* name, int32_t specialFlags = 0, Condition condition = nullptr) {
        DialogDesc page;
        page.set(name, "");
        page.specialFlags = specialFlags;
        (void)dialogs_.append(page);
        conditions_.push_back(condition ? std::move(condition) : [] { return 2; });
    }

    std::atomic<int32_t> exitConfirmed{0};
    int32_t errors = 0;
    // Every test of a page's condition, in order.
    std::vector<std::string> checks;
    // Runs at each test of a condition, before it is answered.
    std::function<void()> onCheck;
    // Runs at each move, before it is made: where the real engine enters pages.
    std::function<void()> onShift;

    int32_t StartDialogs(InstallerUI*) override {
        calls.note("StartDialogs");
        position_ = 0;
        return 0;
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
        checks.push_back(dialogs_[position_].name);
        return conditions_[size_t(position_)]();
    }
    int32_t ShiftDialogNext(InstallerUI*, int32_t steps) override {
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
        return 0;
    }

private:
    std::vector<Condition> conditions_;
    int32_t position_ = -1;
};

}  // namespace ostra_test
