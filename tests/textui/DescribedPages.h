// A real engine over dialogs given as the description's XML, for the console's pages: the
// navigation, the variables, the conditions and the triggers are the engine's own. Payload texts
// come from a table the test fills, the pages entered and the field-change triggers are written
// down, and the conditions and expansions are not recorded, so that the console control thread
// may use them while the main thread does.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/dialogs/DialogTriggerDesc.h"
#include "payload/PayloadData.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"

#include "model_common/DescribedBackEnd.h"

namespace ostra_test {

class DescribedPages : public DescribedBackEnd {
public:
    // The payload's files by alias.
    std::map<std::string, std::string> payload;
    // The dialogs entered, by name, in order; main thread only.
    std::vector<std::string> entered;
    // The field-change triggers asked for, as "dialog/sub".
    std::vector<std::string> fieldTriggers;

    // No debug log: the engine would write it from both threads.
    DescribedPages() { debugLog_ = nullptr; }

    // The description with the dialogs (and whatever else the text holds inside the root), read
    // as the start-up reads its dialogs.
    ::testing::AssertionResult load(const std::string& inside) {
        ::testing::AssertionResult described = describe("<OstraGroupInstallation>" + inside + "</OstraGroupInstallation>");
        if (!described) return described;
        if (readDialogs(false) != 0) return ::testing::AssertionFailure() << "the dialogs do not read";
        return ::testing::AssertionSuccess();
    }

    // Ready for another walk of the same dialogs: nothing entered, confirmed or finished. A
    // test that walks a thousand times does not pay for a thousand engines.
    void restart() {
        entered.clear();
        fieldTriggers.clear();
        exitConfirmed_ = 0;
        finished_ = 0;
        errors_ = 0;
        runState_ = kStateReady;
        currentDialog_ = -1;
        currentSubDialog_ = -1;
    }

    int32_t EvaluateCondition(const char* expression) override { return Installer::EvaluateCondition(expression); }
    int32_t ExpandString(const char* expression, char* buffer, int32_t size, int32_t flags) override {
        return Installer::ExpandString(expression, buffer, size, flags);
    }
    int32_t ExpandToString(const char* expression, String* out, int32_t flags) override {
        return Installer::ExpandToString(expression, out, flags);
    }

    void GetAliasData(ErrorChain** error, const char* alias, PayloadData* data) override {
        auto found = payload.find(alias != nullptr ? alias : "");
        if (found == payload.end()) return makeError(error, "DescribedPages::GetAliasData", 2, "No file %s", alias);
        const std::string& text = found->second;
        HeapBlock<uint8_t> bytes = allocateHeapBlock<uint8_t>(text.size() + 1);
        if (bytes == nullptr) return ErrorChain::assign(error, ErrorChain::outOfMemory());
        std::memcpy(bytes.get(), text.c_str(), text.size() + 1);
        heapFree(data->buffer);
        data->buffer = bytes.release();
        data->size = static_cast<int64_t>(text.size());
    }

    int32_t SetDialog(int32_t dialog, InstallerUI* ui) override {
        if (dialog >= 0 && dialog < dialogs_.count()) entered.push_back(dialogs_[dialog].name.c_str());
        return DescribedBackEnd::SetDialog(dialog, ui);
    }

    void EvaluateTriggers(InstallerUI* ui, int32_t kind, int32_t dialog, int32_t sub) override {
        if (kind == kTriggerOnFieldChange) fieldTriggers.push_back(std::to_string(dialog) + "/" + std::to_string(sub));
        DescribedBackEnd::EvaluateTriggers(ui, kind, dialog, sub);
    }

    // The variable's value, or "<unknown>".
    std::string value(const char* name) {
        char buffer[2048] = {};
        return GetVariable(name, buffer, sizeof buffer) == -1 ? "<unknown>" : buffer;
    }
};

}  // namespace ostra_test
