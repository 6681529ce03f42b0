/*
 * Turns description text into the parsed description, builds dialog records over its elements, and
 * sets the condition answers that EvaluateCondition then finds.
 */
#include "model_common/DescribedBackEnd.h"

#include "support/errors/ErrorChain.h"
#include "support/streams/PBufStream.h"

namespace ostra_test {

::testing::AssertionResult DescribedBackEnd::describe(const std::string& xml) {
    // Attach gets a writable copy, declared before the stream so that it outlives it.
    std::string bytes = xml;
    PBufStream stream;
    stream.Attach(bytes.data(), static_cast<int32_t>(bytes.size()));
    ErrorChain* error = nullptr;
    description_.ParseStreamStrict(&error, &stream, PXML::kStrict);
    if (error == nullptr) return ::testing::AssertionSuccess();
    // Copied out before the chain that holds it is released.
    std::string message = error->message;
    ErrorChain::release(&error);
    return ::testing::AssertionFailure() << "the description does not parse: " << message;
}

DialogDesc DescribedBackEnd::dialogOf(const char* elementName, int32_t specialFlags) const {
    DialogDesc dialog;
    dialog.set(elementName, "");
    dialog.tagIndex = description_.FindTag(elementName, -1);
    dialog.specialFlags = specialFlags;
    return dialog;
}

void DescribedBackEnd::answerConditions() {
    answers.set("EvaluateCondition", kFalse, Answer::of(0));
    answers.set("EvaluateCondition", kTrue, Answer::of(1));
    // EvaluateCondition gives -1 for this whether or not the answer counts as failing.
    answers.set("EvaluateCondition", kMalformed, Answer::of(-1));
}

}  // namespace ostra_test
