// A back end for the navigation's tests: dialogs built by the test, and the engine operations
// that the moves call (the triggers, the task states) written into the front end's call list,
// so one list shows the whole order of a move. The task states are only written down: what the
// task list shows is tested with the task list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/dialogs/DialogDesc.h"
#include "model/dialogs/DlgCondition.h"
#include "support/containers/CountedPtr.h"
#include "support/strings/CString.h"

#include "model_common/DescribedBackEnd.h"
#include "model_common/RecordingUI.h"

namespace navigation_test {

class NavigationBackEnd : public ostra_test::DescribedBackEnd {
public:
    ostra_test::CallLog* sequence = nullptr;
    // When set, every run state given is written down there too.
    ostra_test::CallLog* states = nullptr;

    int32_t SetState(int32_t state) override {
        if (states != nullptr) states->note("SetState", state);
        return DescribedBackEnd::SetState(state);
    }

    void EvaluateTriggers(InstallerUI* ui, int32_t kind, int32_t dialog, int32_t sub) override {
        if (sequence != nullptr) sequence->note("EvaluateTriggers", kind, dialog, sub);
        DescribedBackEnd::EvaluateTriggers(ui, kind, dialog, sub);
    }
    int32_t SetTaskState(InstallerUI*, int32_t dialog, int32_t task, int32_t state) override {
        if (sequence != nullptr) sequence->note("SetTaskState", dialog, task, state);
        return 0;
    }

    void nameDlgCondition(const char* name) { nameControl(kControlDlgCondition, name); }
    void nameControl(int32_t which, const char* name) {
        copyBounded(controlVariableNames_[which], name, kControlVariableNameSize);
    }
    void setPosition(int32_t dialog, int32_t sub) {
        currentDialog_ = dialog;
        currentSubDialog_ = sub;
    }
    void setFlags(int32_t errors, int32_t finished) {
        errors_ = errors;
        finished_ = finished;
    }

    using Installer::embeddedAlias_;
    using Installer::embeddedInstallers_;
    using Installer::legacyUninstalled_;
    using Installer::openActionLog_;
    using Installer::removalIncomplete_;
};

// A page as the dialog readers make it.
inline DialogDesc page(const char* name, int32_t flags = 0, const char* condition = "") {
    DialogDesc dialog;
    dialog.set(name, condition);
    dialog.specialFlags = flags;
    return dialog;
}

inline DialogDesc withSubDialogs(DialogDesc dialog, const std::vector<DialogDesc>& subs) {
    dialog.specialFlags |= kSpecialHasSubDialogs;
    for (const DialogDesc& sub : subs) (void)dialog.subDialogs.append(sub);
    return dialog;
}

// A condition object whose checks answer in turn from a list (the last answer repeating), each
// check written down under its label.
class ScriptedCondition : public DlgCondition {
public:
    ScriptedCondition(std::string label, std::vector<int32_t> answers, ostra_test::CallLog* log)
        : label_(std::move(label)), answers_(std::move(answers)), log_(log) {}

    int32_t check(Installer*, InstallerUI*) override {
        if (log_ != nullptr) log_->note("check", label_);
        int32_t answer = answers_.empty() ? 1 : answers_[next_ < answers_.size() ? next_ : answers_.size() - 1];
        ++next_;
        return answer;
    }

private:
    std::string label_;
    std::vector<int32_t> answers_;
    ostra_test::CallLog* log_;
    size_t next_ = 0;
};

inline DialogDesc withCondition(DialogDesc dialog, DlgCondition* condition) {
    dialog.conditionObject = CountedPtr<DlgCondition>(condition);
    return dialog;
}

}  // namespace navigation_test
