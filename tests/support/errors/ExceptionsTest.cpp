/*
 * Checks that the exception classes format a printf-style message into a field of limited size,
 * keep it through copy and assignment, and reach the right handler. GenericError and NonFatalError
 * are shown to keep 4095 characters, TUtils::ExceptionMsg 1023. catchStep nests two handlers the
 * way an installation step does and returns which of them took the exception.
 */
#include "support/errors/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Exceptions, MessagesAreFormattedAndCutToTheirFields) {
    // Longer than both limits, so each class has to cut it. Measuring with strlen also shows that
    // the cut text is terminated.
    std::string longText(5000, 'g');
    GenericError generic("%s", longText.c_str());
    EXPECT_EQ(std::strlen(generic.getText()), 4095u);
    EXPECT_EQ(std::string(generic.getText()), longText.substr(0, 4095));

    InstallerError installer("Failed to copy %s (%d)", "a.dll", 5);
    EXPECT_STREQ(installer.getText(), "Failed to copy a.dll (5)");
    NonFatalError nonFatal("%s", longText.c_str());
    EXPECT_EQ(std::strlen(nonFatal.getText()), 4095u);

    TUtils::ExceptionMsg thread("%s", longText.c_str());
    EXPECT_EQ(std::strlen(thread.getText()), 1023u);
    EXPECT_EQ(std::string(thread.getText()), longText.substr(0, 1023));

    // A null format gives an empty text.
    EXPECT_STREQ(GenericError(nullptr).getText(), "");
    EXPECT_STREQ(TUtils::ExceptionMsg(nullptr).getText(), "");
}

TEST(Exceptions, CopiesKeepTheMessage) {
    InstallerError original("step %d failed", 3);
    InstallerError copy(original);
    EXPECT_STREQ(copy.getText(), "step 3 failed");
    // Different addresses show that the copy has its own text and does not point into the
    // original.
    EXPECT_NE(copy.getText(), original.getText());
    GenericError assigned("other");
    // Assigning to the base class keeps only the base part, so the message has to be stored there.
    assigned = original;
    EXPECT_STREQ(assigned.getText(), "step 3 failed");

    TUtils::ExceptionMsg message("worker %s", "stopped");
    TUtils::ExceptionMsg messageCopy(message);
    EXPECT_STREQ(messageCopy.getText(), "worker stopped");
}

// What the catcher of an installation step sees: every class as GenericError, a warning first.
std::string catchStep(int kind) {
    // Kinds 0 and 1 pass the inner handler and reach the outer one. Any other kind is thrown as
    // NonFatalError and stops at the inner handler, so it comes back as a warning.
    try {
        try {
            if (kind == 0) throw GenericError("generic %d", kind);
            if (kind == 1) throw InstallerError("installer %d", kind);
            throw NonFatalError("non-fatal %d", kind);
        } catch (const NonFatalError& warning) {
            return std::string("WARNING: ") + warning.getText();
        }
    } catch (const GenericError& error) {
        return std::string("ERROR: ") + error.getText();
    }
}

TEST(Exceptions, StepCatchersSeeTheTexts) {
    EXPECT_EQ(catchStep(0), "ERROR: generic 0");
    EXPECT_EQ(catchStep(1), "ERROR: installer 1");
    EXPECT_EQ(catchStep(2), "WARNING: non-fatal 2");
    try {
        throw TUtils::ExceptionMsg("bad %s", "state");
    } catch (const TUtils::ExceptionMsg& e) {
        EXPECT_STREQ(e.getText(), "bad state");
    }
}

}  // namespace
