/*
 * Runs a program with a probe directory named in its environment, follows the records that appear
 * there, and plays the user with xdotool. start() or startMachineTool() comes first; waitForPage()
 * and waitForMessages() then poll the logs until the record wanted is there, the program has ended
 * or the time is up. find() and check() work on a page's record, and click() takes the window that
 * find() gave. lastSequence_ remembers the last page handed out, so a later wait sees newer ones.
 * finish(), or else the destructor, ends the run and keeps its logs; problems are reported as test
 * failures and mostly returned as false too.
 */
#include "WizardDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "common/ScopedMachineRoot.h"
#include "host/Environment.h"
#include "host/Event.h"
#include "host/Time.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

constexpr int kPollMilliseconds = 50;
// Each shot must show a drawn page, not an empty or single-coloured area.
constexpr int kLeastColours = 16;
// Every program a scenario starts ends within this, however it hangs.
const char* const kTimeOut[] = {"timeout", "--kill-after=10", "120"};

// Nothing sets this event, so the wait lasts its full time and serves as a sleep between two
// looks.
void pause() {
    host::Event never(host::EventReset::Manual);
    never.wait(kPollMilliseconds);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// The width and height in a PNG's header; 0 x 0 when it is not one.
std::pair<int, int> pngSize(const std::string& path) {
    // A PNG starts with 8 signature bytes, then the first chunk's length (4), its type at 12, the
    // width at 16 and the height at 20, so 24 bytes are needed. A file that cannot be read counts
    // as empty.
    const std::string bytes = ostra_test::readNativeFile(path).value_or("");
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0) return {0, 0};
    auto word = [&bytes](size_t at) {
        // The casts to unsigned char keep bytes from 0x80 up from turning negative. A width of 640
        // is 00 00 02 80, that is 2 * 256 + 128.
        return static_cast<int>((static_cast<unsigned char>(bytes[at]) << 24) |
                                (static_cast<unsigned char>(bytes[at + 1]) << 16) |
                                (static_cast<unsigned char>(bytes[at + 2]) << 8) |
                                static_cast<unsigned char>(bytes[at + 3]));
    };
    return {word(16), word(20)};
}

std::string itemsText(const std::vector<ExpectedItem>& items) {
    std::string text;
    for (const ExpectedItem& item : items)
        text += (text.empty() ? "" : ", ") + std::string("\"") + item.text + "\" " + std::to_string(item.image);
    return "[" + text + "]";
}

// The items of a list control's record.
std::vector<ExpectedItem> itemsOf(const Json& window) {
    std::vector<ExpectedItem> items;
    for (const Json& item : window["items"].items()) items.push_back({item["text"].text(), item["image"].integer()});
    return items;
}

// What differs between the list's items and images and the expected ones; empty when nothing.
std::string listDiffers(const Json& window, const ExpectedWindow& wanted) {
    const std::vector<ExpectedItem> items = itemsOf(window);
    // Sizes are compared first, so the loop never reads past the end of the wanted items. The
    // order of the items counts too.
    bool same = items.size() == wanted.items.size();
    for (size_t i = 0; same && i < items.size(); ++i)
        same = items[i].text == wanted.items[i].text && items[i].image == wanted.items[i].image;
    if (!same) return "its items (text, image) are " + itemsText(items) + ", not " + itemsText(wanted.items);
    if (window["imageCount"].integer() != wanted.imageCount)
        return "its image list holds " + std::to_string(window["imageCount"].integer()) + " images, not " +
               std::to_string(wanted.imageCount);
    return std::string();
}

std::string rectangleText(const Json& r) {
    std::ostringstream out;
    // The order is left, top, width, height, as click() and check() use it.
    out << "[" << r[0].integer() << ", " << r[1].integer() << ", " << r[2].integer() << ", " << r[3].integer() << "]";
    return out.str();
}

}  // namespace

std::string describe(const Json& window) {
    std::ostringstream out;
    out << window["class"].text() << " \"" << window["label"].text() << "\" (name " << window["name"].text() << ", id "
        << window["id"].integer() << ", shown " << window["shown"].boolean() << ", enabled "
        << window["enabled"].boolean() << ", at " << rectangleText(window["screen"]);
    // These parts are printed when the record has them, so a missing one is not mistaken for a
    // zero or an empty text.
    if (window.has("text")) out << ", text \"" << window["text"].text() << "\"";
    if (window.has("checked")) out << ", checked " << window["checked"].boolean();
    if (window.has("progress")) out << ", progress " << window["progress"]["value"].integer();
    if (window.has("items"))
        out << ", items " << itemsText(itemsOf(window)) << ", images " << window["imageCount"].integer();
    out << ")";
    return out.str();
}

std::string PageShot::where() const {
    return "page " + std::to_string(sequence) + " " + name + " (" + jsonPath + ")\n  shot:      " + shotPath +
           "\n  reference: " + WizardDriver::referencePath(variant, name);
}

ExpectedWindow listWith(const char* kind, const char* label, std::vector<ExpectedItem> items, int imageCount) {
    ExpectedWindow wanted{kind, label};
    // Makes check() compare the list even when no items are expected; an empty items alone would
    // not ask for that.
    wanted.listed = true;
    wanted.items = std::move(items);
    wanted.imageCount = imageCount;
    return wanted;
}

ExpectedWindow progressAt(const char* kind, const char* label, int value) {
    ExpectedWindow wanted{kind, label};
    // check() compares progress from 0 up; a negative value leaves it unchecked.
    wanted.progress = value;
    return wanted;
}

WizardDriver::WizardDriver(const std::string& scenario, const std::string& variant) : variant_(variant) {
    const std::string build = host::getEnv("OSTRA_TEST_BINARY_DIR").value_or(installer_.temporaryDirectory());
    // Absolute: the programs run in a directory of their own, and the build directory may be
    // given relative to this one (as the README's command does).
    probe_ = fs::absolute(build + "/gui-e2e/" + scenario).lexically_normal().string();
    // Records of an earlier run must go, or pages() would read them as this run's. An error in
    // removing is ignored, while create_directories and permissions throw when they fail.
    std::error_code ignored;
    fs::remove_all(probe_, ignored);
    fs::create_directories(probe_);
    // An ordinary user's run writes there too.
    fs::permissions(probe_, fs::perms::all);
}

std::string WizardDriver::referencePath(const std::string& variant, const std::string& page) {
    return std::string(OSTRA_GUI_REFERENCE_DIR) + "/" + variant + "-" + page + ".png";
}

// Both ways of starting call this before the program starts, since a process gets its environment
// at its start. Without withDisplay, or with DISPLAY unset or empty here, no display is added.
void WizardDriver::useProbe(bool withDisplay) {
    installer_.addEnvironment("OSTRA_GUI_PROBE_DIR=" + probe_);
    const std::string display = host::getEnv("DISPLAY").value_or("");
    if (withDisplay && !display.empty()) installer_.addEnvironment("DISPLAY=" + display);
}

bool WizardDriver::start(const std::vector<std::string>& arguments, bool withDisplay,
                         const std::vector<std::string>& wrapper) {
    useProbe(withDisplay);
    // timeout stands before the wrapper, so its limit also covers what the wrapper runs: it sends
    // TERM after 120 seconds and KILL 10 seconds later.
    std::vector<std::string> words(std::begin(kTimeOut), std::end(kTimeOut));
    words.insert(words.end(), wrapper.begin(), wrapper.end());
    started_ = installer_.start(arguments, words, process_);
    return started_;
}

bool WizardDriver::startMachineTool(const std::vector<std::string>& arguments) {
    useProbe(true);
    std::vector<std::string> words(std::begin(kTimeOut), std::end(kTimeOut));
    // Here the tool itself is the program under timeout, followed by its own arguments.
    words.push_back(OSTRA_MACHINE_TOOL);
    words.insert(words.end(), arguments.begin(), arguments.end());
    started_ = installer_.startProgram(words, process_);
    return started_;
}

// A wait of 0 asks without blocking, and its success means that the process has ended. With
// nothing started this is false, so the waiting loops look once and give up.
bool WizardDriver::running() { return started_ && !process_.wait(0).ok(); }

Outcome WizardDriver::finish(int milliseconds) {
    // Also the answer to a second call, because the first one clears started_.
    if (!started_) return Outcome{-1000, false, "", ""};
    if (!process_.wait(static_cast<uint32_t>(milliseconds)).ok()) {
        ADD_FAILURE() << "the installer did not end within " << milliseconds << " ms; ended now";
        // Ending the program lets installer_.finish() below collect its output even after the time
        // ran out.
        static_cast<void>(process_.terminate(1));
    }
    // Cleared before the process is collected, so the destructor does not collect it again.
    started_ = false;
    Outcome outcome = installer_.finish(process_);
    keepLogs(outcome);
    return outcome;
}

// Covers a test that returns before finish(), for instance after a failed check: a program still
// running is ended without another failure, and its logs are kept.
WizardDriver::~WizardDriver() {
    if (!started_) return;
    if (!process_.wait(0).ok()) static_cast<void>(process_.terminate(1));
    keepLogs(installer_.finish(process_));
}

void WizardDriver::keepLogs(const Outcome& outcome) const {
    // Beside the shots, for a person who looks into a run.
    ostra_test::writeNativeFile(probe_ + "/debug.log", installer_.debugLogs());
    ostra_test::writeNativeFile(probe_ + "/stderr.txt", outcome.err);
}

std::string WizardDriver::readProbeFile(const char* name) const {
    // A file that is not there yet reads as empty, which the callers take as no records so far.
    return ostra_test::readNativeFile(probe_ + "/" + name).value_or("");
}

// Reads the whole log afresh on each call. A line "3 Welcome" gives sequence 3, the name "Welcome"
// and the files 3.json and 3.png.
std::vector<PageShot> WizardDriver::pages() const {
    std::vector<PageShot> shots;
    for (const std::string& line : linesOf(readProbeFile("pages.log"))) {
        PageShot shot;
        shot.sequence = std::atoi(line.c_str());
        const size_t blank = line.find(' ');
        shot.name = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        // The number is kept as text for the file names, so leading zeros would survive there
        // though not in sequence. Without a blank the whole line is the number and the name stays
        // empty.
        const std::string number = line.substr(0, blank);
        shot.jsonPath = probe_ + "/" + number + ".json";
        shot.shotPath = probe_ + "/" + number + ".png";
        shot.variant = variant_;
        std::string error;
        shot.json = Json::parse(ostra_test::readNativeFile(shot.jsonPath).value_or(""), error);
        // A missing record file is read as an empty text, which is not JSON, so it is reported
        // here as well. The shot is still returned, with a Null record.
        if (!error.empty()) ADD_FAILURE() << shot.jsonPath << ": " << error;
        shots.push_back(std::move(shot));
    }
    return shots;
}

// Gives the first record after lastSequence_ that has the name and passes test, if there is one.
// Records skipped on the way are passed for good: with lastSequence_ at 2 and the new pages 3:A
// and 4:B, waiting for B sets it to 4, and a later wait for A needs a new record. On failure page
// and lastSequence_ stay as they were.
bool WizardDriver::waitForPage(const std::string& name, PageShot& page, bool (*test)(const Json&), int milliseconds) {
    const uint64_t deadline = host::monotonicMilliseconds() + static_cast<uint64_t>(milliseconds);
    for (;;) {
        // Whether the program had ended before this look: what it wrote by then is all there is.
        const bool ended = !running();
        std::string seen;
        std::string last;
        for (PageShot& shot : pages()) {
            // Set before older records are skipped, so the failure message can name the last page
            // even when nothing new came.
            last = shot.where();
            if (shot.sequence <= lastSequence_) continue;
            seen += " " + std::to_string(shot.sequence) + ":" + shot.name + "(state " +
                    std::to_string(shot.json["runState"].integer()) + ")";
            if (shot.name != name || (test != nullptr && !test(shot.json))) continue;
            lastSequence_ = shot.sequence;
            page = std::move(shot);
            return true;
        }
        // The time is checked after a look, so even a wait of 0 ms examines the records once.
        if (ended || host::monotonicMilliseconds() >= deadline) {
            ADD_FAILURE() << "the page " << name << " was not recorded " << (ended ? "before the program ended" : "in time")
                          << "; new records:" << (seen.empty() ? " none" : seen)
                          << "\nthe last record: " << (last.empty() ? "none" : last) << "\nmessages:\n"
                          << readProbeFile("messages.log") << "\nstandard error:\n"
                          << ostra_test::readNativeFile(installer_.directory() + "/stderr.txt").value_or("");
            return false;
        }
        pause();
    }
}

// Each line of the log is a JSON text of its own. One that does not parse is reported but still
// takes its place as a Null, so the count matches the lines that are not empty.
std::vector<Json> WizardDriver::messages() const {
    std::vector<Json> boxes;
    for (const std::string& line : linesOf(readProbeFile("messages.log"))) {
        std::string error;
        boxes.push_back(Json::parse(line, error));
        if (!error.empty()) ADD_FAILURE() << "messages.log: " << error << ": " << line;
    }
    return boxes;
}

// count is the total since the program started, not the number of new boxes; more than that is
// accepted too.
bool WizardDriver::waitForMessages(size_t count, int milliseconds) {
    const uint64_t deadline = host::monotonicMilliseconds() + static_cast<uint64_t>(milliseconds);
    for (;;) {
        // Asked before the log is read: in the other order, a box written between the two steps by
        // a program that then ended would be missed.
        const bool ended = !running();
        if (messages().size() >= count) return true;
        if (ended || host::monotonicMilliseconds() >= deadline) {
            ADD_FAILURE() << "expected " << count << " message boxes " << (ended ? "before the program ended" : "in time")
                          << "; messages.log:\n"
                          << readProbeFile("messages.log");
            return false;
        }
        pause();
    }
}

// Returns xdotool's exit code, or -1 when it could not be started, did not end within 30 seconds
// or gave no code. quiet accepts a nonzero code as an answer, but -1 is still reported as a
// failure.
int WizardDriver::xdotool(const std::vector<std::string>& arguments, bool quiet) {
    std::vector<std::string> words = {"xdotool"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    host::ProcessOptions options;
    options.output = host::StandardStream::closed();
    host::Process tool;
    uint32_t code = 1;
    const bool ran = host::startProcess(words, options, tool).ok() && tool.wait(30000).ok() && tool.exitCode(code).ok();
    if (ran && (code == 0 || quiet)) return static_cast<int>(code);
    std::string command;
    for (const std::string& word : words) command += word + " ";
    ADD_FAILURE() << "failed: " << command << "(exit " << code << ")";
    return ran ? static_cast<int>(code) : -1;
}

bool WizardDriver::waitForWindowGone(const std::string& title, int milliseconds) {
    const uint64_t deadline = host::monotonicMilliseconds() + static_cast<uint64_t>(milliseconds);
    // xdotool's search ends with 1 when it finds no window.
    while (xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}, true) == 0) {
        if (host::monotonicMilliseconds() >= deadline) {
            ADD_FAILURE() << "the window \"" << title << "\" is still on screen";
            return false;
        }
        pause();
    }
    return true;
}

bool WizardDriver::click(const Json& window) {
    const Json& r = window["screen"];
    // The Null that find() returns for a missing window has size 0 and ends here, so its result
    // can be passed on without a test.
    if (r.size() != 4) {
        ADD_FAILURE() << "no window to click";
        return false;
    }
    // The middle of the window: [100, 50, 80, 24] is clicked at (140, 62).
    const int x = r[0].integer() + r[2].integer() / 2;
    const int y = r[1].integer() + r[3].integer() / 2;
    // One invocation, so the server takes the motion before the press; no --sync, which waits for
    // a motion that never comes when the pointer is already there.
    return xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}) == 0;
}

bool WizardDriver::type(const std::string& text) { return xdotool({"type", "--delay", "20", text}) == 0; }

bool WizardDriver::key(const std::string& keys) { return xdotool({"key", keys}) == 0; }

// The search waits until such a window is visible, %1 stands for the first one found, and
// windowfocus waits until it has the focus. If that fails the key is not sent, as it would reach
// some other window.
bool WizardDriver::keyInWindow(const std::string& title, const std::string& keys) {
    // The key goes to the focused window (XTEST) in a run of its own: chained after the search it
    // would be sent to the window found, which is gone before the key's release when the key
    // closes it.
    return xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$", "windowfocus", "--sync", "%1"}) ==
               0 &&
           key(keys);
}

// A matching label wins at once; the first window whose name matches is kept aside, because a
// later one may still have the label. The result refers into page, or to a lasting Null, so page
// must outlive it.
const Json& WizardDriver::find(const PageShot& page, const ExpectedWindow& wanted) {
    static const Json none;
    const Json* byName = nullptr;
    for (const Json& window : page.json["windows"].items()) {
        if (window["class"].text() != wanted.kind) continue;
        if (window["label"].text() == wanted.label) return window;
        if (byName == nullptr && window["name"].text() == wanted.label) byName = &window;
    }
    return byName != nullptr ? *byName : none;
}

// Goes from the general to the particular: the page's name, the shot's size, its colours, then the
// windows of the table. It stops at the first difference, since a wrong page would make the later
// ones meaningless. The two paths are printed first, so they can be compared by eye after a
// passing run as well.
bool WizardDriver::check(const PageShot& page, const std::string& expectedName, const std::vector<ExpectedWindow>& table) {
    std::cout << "[ shot     ] " << page.shotPath << "\n[ reference] " << referencePath(page.variant, expectedName) << "\n";
    if (page.name != expectedName) {
        ADD_FAILURE() << page.where() << "\n  is not the page " << expectedName << "; its reference: "
                      << referencePath(page.variant, expectedName);
        return false;
    }
    const std::string where = page.where();
    const Json& frame = page.json["frame"];
    const Json& client = frame["client"];
    const std::pair<int, int> size = pngSize(page.shotPath);
    if (size.first != client[0].integer() || size.second != client[1].integer()) {
        ADD_FAILURE() << where << "\n  the shot is " << size.first << " x " << size.second << ", the client area "
                      << client[0].integer() << " x " << client[1].integer();
        return false;
    }
    if (page.json["colours"].integer() < kLeastColours) {
        ADD_FAILURE() << where << "\n  the shot has " << page.json["colours"].integer() << " colours";
        return false;
    }
    const double scale = page.json["scale"].number();
    const Json& origin = frame["clientOrigin"];
    for (const ExpectedWindow& wanted : table) {
        const Json& window = find(page, wanted);
        std::string differs;
        // The first difference found is the one reported. Apart from shown and enabled, a property
        // is compared only when the table asks for it: a null text, a negative checked, x or
        // progress, or listed being false leaves it out.
        if (window.isNull()) {
            differs = "no window";
        } else if (window["shown"].boolean() != wanted.shown) {
            differs = wanted.shown ? "hidden" : "shown";
        } else if (window["enabled"].boolean() != wanted.enabled) {
            differs = wanted.enabled ? "disabled" : "enabled";
        } else if (wanted.text != nullptr && window["text"].text() != wanted.text) {
            differs = std::string("its text is not \"") + wanted.text + "\"";
        } else if (wanted.checked >= 0 && window["checked"].boolean() != (wanted.checked != 0)) {
            differs = wanted.checked != 0 ? "not checked" : "checked";
        } else if (wanted.x >= 0 &&
                   window["screen"][0].integer() - origin[0].integer() != static_cast<int>(wanted.x * scale)) {
            differs = "its left edge is not at " + std::to_string(static_cast<int>(wanted.x * scale)) + " on the page";
        } else if (wanted.progress >= 0 && window["progress"]["value"].integer() != wanted.progress) {
            differs = "its progress is not " + std::to_string(wanted.progress);
        } else if (wanted.listed) {
            differs = listDiffers(window, wanted);
        }
        // A window expected to be hidden may lie anywhere. A shown one may touch the client area's
        // edges but not cross them.
        if (differs.empty() && wanted.shown) {
            const Json& r = window["screen"];
            const bool inside = r[0].integer() >= origin[0].integer() && r[1].integer() >= origin[1].integer() &&
                                r[0].integer() + r[2].integer() <= origin[0].integer() + origin[2].integer() &&
                                r[1].integer() + r[3].integer() <= origin[1].integer() + origin[3].integer();
            if (!inside) differs = "it is not inside the client area " + rectangleText(origin);
        }
        if (differs.empty()) continue;
        // The page's windows are all listed, so a label that has changed can be spotted from the
        // message alone.
        std::string all;
        for (const Json& other : page.json["windows"].items()) all += "\n    " + describe(other);
        ADD_FAILURE() << where << "\n  first window that differs: " << wanted.kind << " \"" << wanted.label << "\": "
                      << differs << (window.isNull() ? std::string() : "\n    " + describe(window))
                      << "\n  the page's windows:" << all;
        return false;
    }
    return true;
}

}  // namespace e2e
