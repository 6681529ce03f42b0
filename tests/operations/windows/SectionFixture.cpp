/*
 * Gives each test a back end, an action log and a front end to work on, and reads back what a
 * section left in them. SetUp settles the log's path and goes through startOver, which a test can
 * call again between cases; files under the machine root outlast that, except for the log.
 */
#include "operations/windows/SectionFixture.h"

#include <cstdio>
#include <cstring>

#include "common/ShownChain.h"
#include "support/errors/ErrorChain.h"

#include "model_common/MessageTexts.h"

namespace ostra_test {

void SectionFixture::SetUp() {
    // Has to come before startOver, which removes and creates the file at this path.
    logPath_ = root_.path() + "/install.log";
    startOver();
}

void SectionFixture::startOver() {
    wini_ = std::make_unique<DescribedWini>();
    ui_.calls.clear();
    // The count belongs to the message list of the old back end, so it goes back to 0 with the new
    // one.
    messagesForgotten_ = 0;
    log_.close();
    std::remove(logPath_.c_str());
    ScopedErrorChain error;
    log_.create(error.out(), logPath_.c_str());
    ASSERT_FALSE(error) << shownChain(error.get());
}

void SectionFixture::describe(const std::string& elements) {
    wini_->describe("<OstraGroupInstallation><ProductDesc/>" + elements + "</OstraGroupInstallation>");
}

std::string SectionFixture::native(std::string underC) const {
    for (char& c : underC) c = c == '\\' ? '/' : c;
    return root_.path() + "/drive_c/" + underC;
}

void SectionFixture::write(const std::string& underC, const std::string& bytes) const {
    writeNativeFile(native(underC), bytes);
}

std::string SectionFixture::contents(const std::string& underC) const {
    return readNativeFile(native(underC)).value_or("<missing>");
}

std::vector<std::string> SectionFixture::records() const {
    return CapturedLog::splitLines(readNativeFile(logPath_).value_or(""));
}

std::vector<std::string> SectionFixture::shownTexts() const { return ui_.shownTexts(); }

std::vector<std::string> SectionFixture::messages() const {
    return messageTexts(*wini_->messageList(), messagesForgotten_);
}

void SectionFixture::forgetWhatWasShown() {
    ui_.calls.clear();
    wini_->log.clear();
    // The message list itself is not cleared; messages() passes this count on to leave out the
    // earlier ones.
    messagesForgotten_ = wini_->messageList()->count();
}

}  // namespace ostra_test
