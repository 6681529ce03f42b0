// The installer's list of error and warning texts, shown to the user at the end of a run.
// Entries are fixed 1560-byte texts (at most 1559 characters) in a GrowableArray that grows by
// doubling (capacities 1, 2, 4, 8 ...).
#pragma once

#include <cstdint>

#include "support/containers/GrowableArray.h"

class MessageList {
public:
    static constexpr int32_t kEntrySize = 1560;
    static constexpr int32_t kMaxTextLength = kEntrySize - 1;
    // A front end's log is flushed at every 32nd line, so a long list shows while it is written.
    static constexpr int32_t kFlushInterval = 32;
    // Whether the line of that index (from 0) is a 32nd: the 31st, the 63rd, ...
    static constexpr bool flushesAt(int64_t index) { return index % kFlushInterval == kFlushInterval - 1; }

    // A target that every text added is handed to as well (a debug log).
    using Echo = void (*)(void* target, const char* text);

    MessageList() : entries_(-1) {}

    // Appends the first 1559 characters of the text as a new last entry, after handing the
    // whole text to the echo (when one is set). A null text is ignored; false when the list
    // cannot grow (the text is then lost, but for the echo).
    bool add(const char* text);
    // The echo of every later text, or none for a null echo.
    void setEcho(Echo echo, void* target) {
        echo_ = echo;
        echoTarget_ = echo != nullptr ? target : nullptr;
    }
    bool echoes() const { return echo_ != nullptr; }

    int32_t count() const { return entries_.count(); }
    int32_t capacity() const { return entries_.capacity(); }
    // The entry's text; index must be below count().
    const char* text(int32_t index) const { return entries_[index].text; }

    // Writes the title (when given) and then every entry to the front end's log, calling the
    // front end's pumpEvents before each line and flushing on entries 0, 32, 64 ..., then a
    // closing flush (a null text). Nothing happens without a front end. Any front end with
    // pumpEvents() and appendLog(const char* text, bool flush) will do.
    template <class FrontEnd>
    void printTo(FrontEnd* ui, const char* title) const {
        if (ui == nullptr) return;
        if (title != nullptr) {
            ui->pumpEvents();
            ui->appendLog(title, false);
        }
        for (int32_t i = 0; i < entries_.count(); ++i) {
            ui->pumpEvents();
            ui->appendLog(entries_[i].text, i % kFlushInterval == 0);
        }
        ui->appendLog(nullptr, true);
    }

private:
    struct Entry {
        char text[kEntrySize];
    };

    GrowableArray<Entry> entries_;
    Echo echo_ = nullptr;
    void* echoTarget_ = nullptr;
};
