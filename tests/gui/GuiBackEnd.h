// The back end of the graphical front end's tests: an installation described as XML text (pages
// are written as a description, read by the engine's own readers), whose calls from the front end
// into the engine's navigation and variables are written down in calls before the engine's own
// body runs: DoButtonAction(action), ShiftDialog(steps), SetVariable(name, value), SetState(state),
// EvaluateTriggers(kind, dialog, sub). GetVariableDependencies answers from answers under its
// variable's name when the table has it, else the engine works it out.
#pragma once

#include <cstdint>

#include "model_common/DescribedBackEnd.h"

namespace ostra_test {

class GuiBackEnd : public DescribedBackEnd {
public:
    void DoButtonAction(InstallerUI* ui, const char* action) override {
        calls.note("DoButtonAction", action);
        DescribedBackEnd::DoButtonAction(ui, action);
    }
    void ShiftDialog(InstallerUI* ui, int32_t steps) override {
        calls.note("ShiftDialog", steps);
        DescribedBackEnd::ShiftDialog(ui, steps);
    }
    int32_t SetVariable(const char* name, const char* value) override {
        calls.note("SetVariable", name, value);
        return DescribedBackEnd::SetVariable(name, value);
    }
    int32_t SetState(int32_t state) override {
        calls.note("SetState", state);
        return DescribedBackEnd::SetState(state);
    }
    void EvaluateTriggers(InstallerUI* ui, int32_t kind, int32_t dialog, int32_t sub) override {
        calls.note("EvaluateTriggers", kind, dialog, sub);
        DescribedBackEnd::EvaluateTriggers(ui, kind, dialog, sub);
    }
    int32_t GetVariableDependencies(const char* name, int32_t dialog, int32_t sub) override {
        const Answer* answer = answers.find("GetVariableDependencies", name != nullptr ? name : "");
        if (answer != nullptr) return answer->result;
        return DescribedBackEnd::GetVariableDependencies(name, dialog, sub);
    }
};

}  // namespace ostra_test
