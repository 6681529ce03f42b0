// A console for the console front end's tests: the bytes the user types (lines and keys read
// from them as from standard input), the end of input after them or a wait that only more
// typing or an abort from another thread ends, everything written, the hidden mode, and a
// window size or none.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "host/ConsoleInput.h"
#include "textui/ConsoleIO.h"

namespace ostra_test {

class FakeConsole : public ConsoleIO {
public:
    FakeConsole() = default;
    explicit FakeConsole(std::string_view typed) { type(typed); }

    // More bytes typed; any thread.
    void type(std::string_view bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.append(bytes);
        changed_.notify_all();
    }
    // When set, a read that has used every typed byte waits for more (or the abort) instead of
    // meeting the end of input.
    void holdAtEnd(bool hold) {
        std::lock_guard<std::mutex> lock(mutex_);
        hold_ = hold;
        changed_.notify_all();
    }
    // Waits until a read waits for input; false when none did within the seconds.
    bool waitForReader(int seconds = 10) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(seconds), [this] { return waiting_; });
    }

    // Everything written, in order; coloured text as given, with its sequences.
    std::string output() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return output_;
    }
    void clearOutput() {
        std::lock_guard<std::mutex> lock(mutex_);
        output_.clear();
    }
    // Reads that began while written text had not been flushed: a prompt the user would not see.
    int unflushedReads() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return unflushedReads_;
    }
    // What had reached the screen when the last hidden mode began: a prompt shown before that
    // lets the first keys typed at it echo.
    std::string shownBeforeHidden() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return shownBeforeHidden_;
    }
    int flushes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return flushes_;
    }
    int reads() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return reads_;
    }
    bool hidden() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return hidden_;
    }
    // The keys read while hidden.
    int hiddenKeys() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return hiddenKeys_;
    }
    bool abortCalled() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return aborted_;
    }

    // The window's size; a negative width: no console window.
    void setSize(int width, int height) {
        std::lock_guard<std::mutex> lock(mutex_);
        width_ = width;
        height_ = height;
    }
    void setNoConsole() { setSize(-1, -1); }

    host::InputStatus readLine(std::string& line, size_t max) override {
        std::unique_lock<std::mutex> lock(mutex_);
        noteRead();
        Source source(*this, lock);
        return buffer_.readLine(source, line, max);
    }
    void beginHidden() override {
        std::lock_guard<std::mutex> lock(mutex_);
        hidden_ = true;
        shownBeforeHidden_ = output_.substr(0, flushed_);
    }
    host::InputStatus readKey(uint8_t& key) override {
        std::unique_lock<std::mutex> lock(mutex_);
        noteRead();
        if (hidden_) ++hiddenKeys_;
        Source source(*this, lock);
        // As from a pipe or a file: a CR LF pair answers one key read.
        return buffer_.readKey(source, key, true);
    }
    void endHidden() override {
        std::lock_guard<std::mutex> lock(mutex_);
        hidden_ = false;
    }
    void write(std::string_view text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        output_.append(text);
        unflushed_ = unflushed_ || !text.empty();
    }
    void writeColoured(bool, const char* text) override { write(text != nullptr ? text : ""); }
    void flush() override {
        std::lock_guard<std::mutex> lock(mutex_);
        unflushed_ = false;
        flushed_ = output_.size();
        ++flushes_;
    }
    bool size(int& width, int& height) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (width_ < 0) return false;
        width = width_;
        height = height_;
        return true;
    }
    void abort() override {
        std::lock_guard<std::mutex> lock(mutex_);
        aborted_ = true;
        changed_.notify_all();
    }

private:
    // The typed bytes as the buffer's source; called with the console's lock held.
    class Source : public host::InputSource {
    public:
        Source(FakeConsole& console, std::unique_lock<std::mutex>& lock) : console_(console), lock_(lock) {}
        host::InputStatus fill(char* data, size_t room, size_t& got) override {
            FakeConsole& c = console_;
            for (;;) {
                if (c.aborted_) return host::InputStatus::Aborted;
                if (!c.pending_.empty()) {
                    got = c.pending_.size() < room ? c.pending_.size() : room;
                    std::memcpy(data, c.pending_.data(), got);
                    c.pending_.erase(0, got);
                    return host::InputStatus::Read;
                }
                if (!c.hold_) return host::InputStatus::End;
                c.waiting_ = true;
                c.changed_.notify_all();
                c.changed_.wait(lock_);
                c.waiting_ = false;
            }
        }
        // Typing that is still to come comes later than a key's sequence would.
        bool arrives(int32_t) override { return console_.aborted_ || !console_.pending_.empty() || !console_.hold_; }

    private:
        FakeConsole& console_;
        std::unique_lock<std::mutex>& lock_;
    };

    void noteRead() {
        ++reads_;
        if (unflushed_) ++unflushedReads_;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    host::InputBuffer buffer_;
    std::string pending_;
    bool hold_ = false;
    bool waiting_ = false;
    bool aborted_ = false;
    std::string output_;
    bool unflushed_ = false;
    size_t flushed_ = 0;
    std::string shownBeforeHidden_;
    int flushes_ = 0;
    int reads_ = 0;
    int unflushedReads_ = 0;
    bool hidden_ = false;
    int hiddenKeys_ = 0;
    int width_ = 80;
    int height_ = 25;
};

}  // namespace ostra_test
