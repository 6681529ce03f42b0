// The console front end as an interactive run has it: the interactive input provider over a
// scripted console, driving the engine given. Without typing, a read meets the end of the input;
// with waiting on, it waits for typing or an abort, as a terminal does.
#pragma once

#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

#include "model/Installer.h"
#include "textui/ConsoleUI.h"

#include "textui/FakeConsole.h"

namespace ostra_test {

struct InteractiveConsole {
    InteractiveConsole(Installer& engine, int32_t quiet, std::string_view typed = "", bool waiting = false)
        : console(typed), ui(0, 0, quiet) {
        console.holdAtEnd(waiting);
        ui.setConsoleIO(console);
        ui.setInstaller(&engine);
        EXPECT_EQ(ui.selectInputProvider(""), 0);
    }

    FakeConsole console;
    ConsoleUI ui;
};

}  // namespace ostra_test
