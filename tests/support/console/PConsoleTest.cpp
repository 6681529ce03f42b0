/*
 * Checks the text a console produces, using a subclass that records each Write call instead of
 * printing it. A printed line travels as three writes (prefix, text, line end), and the flags
 * decide what goes into the prefix. The fixture replaces the process-wide clock hook with a fixed
 * time so that stamps can be compared literally, and puts the earlier hook back afterwards. The
 * line counter belongs to each console and must stay free of duplicates when two threads print at
 * once.
 */
#include "support/console/PConsole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/Thread.h"

namespace {

// Keeps every write separately, so that a test sees how a line was written.
class RecordingConsole : public PConsole {
public:
    void Write(const char* bytes, int32_t length) override {
        // Two threads print to one console in a test below, and a vector must not grow from both
        // at once.
        std::lock_guard<std::mutex> lock(mutex_);
        writes.emplace_back(bytes, size_t(length));
    }
    // Takes no lock, so call it only while no other thread is printing.
    std::string text() const {
        std::string all;
        for (const std::string& w : writes) all += w;
        return all;
    }

    std::vector<std::string> writes;

private:
    std::mutex mutex_;
};

host::LocalTime g_now;
bool g_clockWorks = true;

// Fills in the time even when it reports failure. A console that ignored the return value would
// therefore print a stamp, and the missing-clock case would catch it.
bool fixedClock(host::LocalTime& time) {
    time = g_now;
    return g_clockWorks;
}

class PConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = host::LocalTime{2021, 6, 5, 9, 7, 3};
        g_clockWorks = true;
        // The hook outlives the test, so the earlier one is kept for TearDown to restore.
        previous_ = setConsoleClock(fixedClock);
    }
    void TearDown() override { setConsoleClock(previous_); }

    static std::string threadTag() {
        char tag[32];
        std::snprintf(tag, sizeof tag, "[TID:0x%08X] ", static_cast<unsigned>(host::currentThreadId()));
        return tag;
    }

    RecordingConsole console;

private:
    ConsoleClock previous_ = nullptr;
};

TEST_F(PConsoleTest, DefaultsAreEnabledCounterAndTime) {
    EXPECT_TRUE(console.enabled);
    EXPECT_EQ(console.flags, 3);
    console.PrintLine("hello");
    EXPECT_EQ(console.text(), "   0:  [2021/Jun/5|09:07:03]    hello\r\n");
}

TEST_F(PConsoleTest, FlagsChooseThePrefixes) {
    // The flags are bits: 1 is the counter, 2 the time and 4 the thread tag. With 7 they appear in
    // the order counter, tag, time, whatever their bit values.
    struct Case {
        int32_t flags;
        std::string first;
        std::string second;
    } cases[] = {
        {0, "text\r\n", "text\r\n"},
        {1, "   0:  text\r\n", "   1:  text\r\n"},
        {2, "[2021/Jun/5|09:07:03]    text\r\n", "[2021/Jun/5|09:07:03]    text\r\n"},
        {4, threadTag() + "text\r\n", threadTag() + "text\r\n"},
        {7, "   0:  " + threadTag() + "[2021/Jun/5|09:07:03]    text\r\n",
         "   1:  " + threadTag() + "[2021/Jun/5|09:07:03]    text\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        // A new console for each case makes the counter start at 0 again.
        RecordingConsole fresh;
        fresh.flags = c.flags;
        fresh.PrintLine("text");
        ASSERT_EQ(fresh.writes.size(), 3u);  // prefix, text, line end
        EXPECT_EQ(fresh.writes[1], "text");
        EXPECT_EQ(fresh.writes[2], "\r\n");
        EXPECT_EQ(fresh.text(), c.first);
        fresh.writes.clear();
        fresh.PrintLine("text");
        EXPECT_EQ(fresh.text(), c.second);
    }
}

TEST_F(PConsoleTest, CounterAdvancesOnlyOnCountedLinesAndIsRightAligned) {
    console.flags = 1;
    for (int i = 0; i < 3; ++i) console.PrintLine("a");
    // Turning the counter off pauses it without resetting it: the lines before took 0 to 2, and
    // "b" still gets 3.
    console.flags = 0;
    console.PrintLine("uncounted");
    console.flags = 1;
    console.PrintLine("b");
    EXPECT_EQ(console.text(), "   0:  a\r\n   1:  a\r\n   2:  a\r\nuncounted\r\n   3:  b\r\n");

    RecordingConsole wide;
    wide.flags = 1;
    for (int i = 0; i < 10001; ++i) wide.PrintLine("");
    // With three writes to a line, even for empty text, the prefix of line n is at index 3 * n.
    // Numbers are padded to four places and 10000 simply takes a fifth, which is why 10001 lines
    // are printed.
    EXPECT_EQ(wide.writes[3 * 999], " 999:  ");
    EXPECT_EQ(wide.writes[3 * 10000], "10000:  ");
}

TEST_F(PConsoleTest, StampMonthsAreClampedAndAMissingClockLeavesTheBlanks) {
    console.flags = 2;
    // Only the month is clamped, 0 to Jan and 13 to Dec; a second of 60 is printed as it is.
    // Without a clock the stamp disappears but its four trailing blanks stay.
    struct Case {
        host::LocalTime now;
        bool works;
        const char* prefix;
    } cases[] = {
        {{1999, 12, 31, 23, 59, 60}, true, "[1999/Dec/31|23:59:60]    "},
        {{2024, 1, 1, 0, 0, 0}, true, "[2024/Jan/1|00:00:00]    "},
        {{2024, 0, 1, 0, 0, 0}, true, "[2024/Jan/1|00:00:00]    "},
        {{2024, 13, 1, 0, 0, 0}, true, "[2024/Dec/1|00:00:00]    "},
        {{2024, 5, 1, 0, 0, 0}, false, "    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        g_now = c.now;
        g_clockWorks = c.works;
        console.writes.clear();
        console.PrintLine("x");
        EXPECT_EQ(console.writes[0], c.prefix);
    }
}

TEST_F(PConsoleTest, PrintfAndAlertFormatWholeMessages) {
    console.flags = 0;
    console.Printf("%s=%d", "answer", 42);
    console.Alert("disk %s", "full");
    const std::string big(5000, 'm');
    console.Printf("<%s>", big.c_str());
    EXPECT_EQ(console.text(), "answer=42\r\n*** ALERT! disk full\r\n<" + big + ">\r\n");
}

TEST_F(PConsoleTest, ADisabledConsoleWritesNothingAndCountsNothing) {
    console.enabled = false;
    console.PrintLine("a");
    console.Printf("%d", 1);
    console.Alert("b");
    EXPECT_TRUE(console.writes.empty());
    console.enabled = true;
    console.PrintLine("c");
    // Number 0 shows that the three calls made while disabled did not advance the counter.
    EXPECT_EQ(console.writes[0].substr(0, 7), "   0:  ");
}

TEST_F(PConsoleTest, TwoThreadsNeverShareALineNumber) {
    console.flags = 1;
    constexpr int kLinesPerThread = 3000;
    auto log = [this] {
        for (int i = 0; i < kLinesPerThread; ++i) console.Printf("line %d", i);
    };
    std::thread first(log);
    std::thread second(log);
    first.join();
    second.join();

    std::vector<int> numbers;
    for (const std::string& w : console.writes) {
        int n = -1;
        if (w.size() > 3 && w.compare(w.size() - 3, 3, ":  ") == 0 && std::sscanf(w.c_str(), "%d", &n) == 1)
            numbers.push_back(n);
    }
    ASSERT_EQ(numbers.size(), size_t(2 * kLinesPerThread));
    std::sort(numbers.begin(), numbers.end());
    // Once sorted, number i at place i for all 6000 lines rules out both duplicates and gaps. The
    // order in which the threads' writes arrived is not checked.
    for (int i = 0; i < 2 * kLinesPerThread; ++i) ASSERT_EQ(numbers[size_t(i)], i);
}

TEST_F(PConsoleTest, TheMachineClockIsBackWhenTheHookIsCleared) {
    ConsoleClock injected = setConsoleClock(nullptr);
    EXPECT_EQ(injected, &fixedClock);
    console.flags = 2;
    console.PrintLine("x");
    host::LocalTime now;
    ASSERT_TRUE(host::localTime(now));
    char year[8];
    // Comparing only the year keeps the seconds that may pass between the two clock readings from
    // failing the test.
    std::snprintf(year, sizeof year, "[%i/", now.year);
    EXPECT_EQ(console.writes[0].rfind(year, 0), 0u) << console.writes[0];
    setConsoleClock(fixedClock);
}

}  // namespace
