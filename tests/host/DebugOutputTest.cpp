/*
 * Exercises the two destinations of debugOutput: standard error, governed by an environment
 * variable, and a capture callback that receives the text whatever that variable says. Both
 * settings outlive a single test, so the fixture saves the variable beforehand, then afterwards
 * removes the capture and puts the variable back.
 */
#include "host/DebugOutput.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/Environment.h"
#include "host/Thread.h"

namespace {

class DebugOutput : public testing::Test {
protected:
    // The optional keeps "not set" apart from "set to nothing", so TearDown can restore either
    // state.
    void SetUp() override { previous_ = host::getEnv("OSTRA_HOST_DEBUG_OUTPUT"); }
    void TearDown() override {
        host::setDebugOutputCapture(nullptr);
        if (previous_)
            host::setEnv("OSTRA_HOST_DEBUG_OUTPUT", *previous_);
        else
            host::unsetEnv("OSTRA_HOST_DEBUG_OUTPUT");
    }

private:
    std::optional<std::string> previous_;
};

TEST_F(DebugOutput, ReachesStandardErrorOnlyWhenSwitchedOn) {
    struct Case {
        const char* value;  // null: not set
        bool shown;
    } cases[] = {{nullptr, false}, {"0", false}, {"", false}, {"yes", false}, {"1", true}};
    for (const Case& c : cases) {
        if (c.value)
            host::setEnv("OSTRA_HOST_DEBUG_OUTPUT", c.value);
        else
            host::unsetEnv("OSTRA_HOST_DEBUG_OUTPUT");
        testing::internal::CaptureStderr();
        host::debugOutput("[WinThreadManager] Constructor.\n");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.shown ? "[WinThreadManager] Constructor.\n" : "") << (c.value ? c.value : "(unset)");
    }
}

TEST_F(DebugOutput, CaptureSeesEveryTextWhateverTheSwitch) {
    host::unsetEnv("OSTRA_HOST_DEBUG_OUTPUT");
    std::vector<std::string> lines;  // no lock: the capture's calls are serialised
    // The setter returns the previous capture, here none. The lambda refers to the local `lines`,
    // so it has to be removed before that vector goes away.
    EXPECT_FALSE(host::setDebugOutputCapture([&lines](std::string_view text) { lines.emplace_back(text); }));

    testing::internal::CaptureStderr();
    host::debugOutput("first\n");
    host::Thread threads[4];
    for (host::Thread& t : threads)
        ASSERT_TRUE(t.start([] {
                         for (int i = 0; i < 100; ++i) host::debugOutput("from a worker\n");
                     }).ok());
    // After the joins no worker can still be appending, so `lines` can be read without a lock.
    for (host::Thread& t : threads) ASSERT_TRUE(t.join().ok());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // One text from this thread and 4 * 100 from the workers: 401, so none was lost.
    ASSERT_EQ(lines.size(), 401u);
    EXPECT_EQ(lines.front(), "first\n");
    EXPECT_EQ(lines.back(), "from a worker\n");

    EXPECT_TRUE(host::setDebugOutputCapture(nullptr));
    host::debugOutput("after\n");
    EXPECT_EQ(lines.size(), 401u);
}

}  // namespace
