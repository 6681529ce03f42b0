// An input provider for the console front end's tests: writes down every call and answers the
// questions with the answer the test gives; and a console front end that takes it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "textui/ConsoleUI.h"
#include "textui/InputProvider.h"

#include "model_common/CallLog.h"

namespace ostra_test {

class ScriptedProvider : public InputProvider {
public:
    CallLog calls;
    // The answer of getYesNo and getChoice.
    int32_t answer = 0;
    std::atomic<int32_t> aborts{0};
    // Called when the provider is deleted, and at each pause.
    std::function<void()> onDestroy;
    std::function<void()> onPause;

    ~ScriptedProvider() override {
        if (onDestroy) onDestroy();
    }

    bool open() override { return true; }
    bool getString(const char* prompt, char*, int32_t, const char*, const char*, bool) override {
        calls.note("getString", prompt);
        return true;
    }
    int32_t getYesNo(const char* question, int32_t defaultIndex, const char* first, const char* second,
                     bool caseSensitive, bool prefix) override {
        calls.note("getYesNo", question, defaultIndex, first, second, caseSensitive, prefix);
        return answer;
    }
    int32_t getChoice(const char* title, int32_t defaultIndex, const GrowableArray<String>&, const uint8_t*) override {
        calls.note("getChoice", title, defaultIndex);
        return answer;
    }
    void showMessage(const char* text) override { calls.note("showMessage", text); }
    void pause(const char* prompt) override {
        calls.note("pause", prompt);
        if (onPause) onPause();
    }
    bool finish(bool error) override {
        calls.note("finish", error);
        return true;
    }
    void abort() override { ++aborts; }
};

class ScriptedConsole : public ConsoleUI {
public:
    ScriptedConsole(int32_t uninstallMode, int32_t quiet) : ConsoleUI(uninstallMode, 0, quiet) {}
    // Holds a new scripted provider and gives it to the test.
    ScriptedProvider& script() {
        auto provider = std::make_unique<ScriptedProvider>();
        ScriptedProvider& held = *provider;
        inputProvider_ = std::move(provider);
        return held;
    }
};

}  // namespace ostra_test
