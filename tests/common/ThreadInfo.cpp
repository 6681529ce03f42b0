/*
 * Reads the kernel's text files for a thread afresh on each call and picks single values out of
 * them. Nothing is cached, so both waits simply ask again after each millisecond's sleep until the
 * answer fits or their tries run out.
 */
#include "common/ThreadInfo.h"

#include <fstream>
#include <sstream>

#include "common/ScopedMachineRoot.h"
#include "host/Time.h"

namespace ostra_test {

namespace {

std::string taskPath(uint32_t tid, const char* name) {
    return "/proc/self/task/" + std::to_string(tid) + "/" + name;
}

}  // namespace

std::string taskFile(uint32_t tid, const char* name) { return readNativeFile(taskPath(tid, name)).value_or(""); }

int niceOf(uint32_t tid) {
    // Field 19 of stat; the name in field 2 may hold blanks, so count from its closing parenthesis.
    std::string stat = taskFile(tid, "stat");
    // In "7 (a b) S 1 ..." the text two past the last parenthesis starts at S, field 3, so the
    // loop's 17 reads end on field 19.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 19; ++i) fields >> field;
    return std::stoi(field);
}

std::string statusLine(uint32_t tid, const std::string& key) {
    std::istringstream lines(taskFile(tid, "status"));
    std::string line;
    while (std::getline(lines, line))
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return line.substr(line.find_first_not_of(" \t", key.size() + 1));
    return {};
}

bool threadExists(uint32_t tid) { return std::ifstream(taskPath(tid, "stat")).good(); }

bool waitForThreadExit(uint32_t tid) {
    for (int i = 0; i < 10000 && threadExists(tid); ++i) host::sleepMilliseconds(1);
    return !threadExists(tid);
}

bool waitUntilSleeping(uint32_t tid) {
    for (int i = 0; i < 10000; ++i) {
        // Only the first letter counts, as in "S (sleeping)"; a thread already gone gives an empty
        // value and never matches.
        if (statusLine(tid, "State").rfind("S", 0) == 0) return true;
        host::sleepMilliseconds(1);
    }
    return false;
}

}  // namespace ostra_test
