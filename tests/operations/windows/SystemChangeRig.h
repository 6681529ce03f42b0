// The system-change sections as the tests run them: a throwaway machine root, the real back end
// over a description given as text with its debug log in memory, a recording front end and a
// real action log in the root (one rig per case of a table: a description only grows); readers of the log's records, of what the front end was shown,
// of the message list and of the settings broadcasts; and the undo of every record of one kind,
// in log order, as an uninstallation hands the text after the kind word and its TABs on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "common/ShownChain.h"
#include "operations/ActionLogWriter.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/MessageList.h"

#include "model_common/RecordingUI.h"
#include "operations/windows/DescribedWini.h"

namespace ostra_test {

class SystemChangeRig {
public:
    SystemChangeRig() {
        ScopedErrorChain error;
        log_.create(error.out(), logPath().c_str());
        EXPECT_FALSE(error) << shownChain(error.get());
    }
    std::string logPath() const { return root_.path() + "/install.log"; }

    // The description: the elements inside its root.
    void describe(const std::string& elements) {
        wini_.describe("<OstraGroupInstallation><ProductDesc/>" + elements + "</OstraGroupInstallation>");
    }

    // The lines of the action log.
    std::vector<std::string> records() const {
        const std::optional<std::string> text = readNativeFile(logPath());
        return text ? CapturedLog::splitLines(*text) : std::vector<std::string>{};
    }

    // Hands every record of the kind, in log order, to the undo: the text after the kind word and
    // the TABs behind it. The results, in order.
    std::vector<bool> replay(const std::string& kind, const std::function<bool(const char*)>& undo) const {
        std::vector<bool> results;
        for (const std::string& record : records()) {
            if (record.compare(0, kind.size() + 1, kind + "\t") != 0) continue;
            const size_t rest = record.find_first_not_of('\t', kind.size());
            results.push_back(undo(rest == std::string::npos ? "" : record.c_str() + rest));
        }
        return results;
    }

    // The texts the front end got through appendLog, without the null ones.
    std::vector<std::string> shownTexts() const { return ui_.shownTexts(); }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        const MessageList* list = wini_.messageList();
        for (int32_t i = 0; i < list->count(); ++i) texts.emplace_back(list->text(i));
        return texts;
    }
    // The settings broadcasts recorded so far, their parameters in order.
    std::vector<std::string> broadcasts() const {
        std::vector<std::string> parameters;
        const std::optional<std::string> text = readNativeFile(root_.path() + "/broadcast.log");
        if (!text) return parameters;
        size_t start = 0;
        for (size_t end = text->find('\n'); end != std::string::npos; end = text->find('\n', start)) {
            const std::string line = text->substr(start, end - start);
            parameters.push_back(line.substr(line.find('\t') + 1));
            start = end + 1;
        }
        return parameters;
    }
    // The native path of a path below C:\.
    std::string native(std::string underC) const {
        for (char& c : underC) c = c == '\\' ? '/' : c;
        return root_.path() + "/drive_c/" + underC;
    }

    ScopedMachineRoot root_;
    DescribedWini wini_;
    RecordingUI ui_;
    ActionLogWriter log_;
};


}  // namespace ostra_test
