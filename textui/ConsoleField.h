// The console's prompts of a page's fields: one small object per field type asks its field
// through the input provider and writes the answer into the field's installer variable. The
// prompts hold no data; the page makes one for a field, asks it once and deletes it.
#pragma once

#include <cstdint>
#include <memory>

#include "model/dialogs/DialogFieldDesc.h"

class InputProvider;
class InstallExchangeInfo;

namespace ConsoleInterface {

// The room of a text answer and of the current and default values it is asked with.
constexpr int32_t kTextAnswerSize = 1560;
// The room of a check box's and of a radio field's current value.
constexpr int32_t kCheckBoxValueSize = 16;
constexpr int32_t kRadioValueSize = 512;

class ConsoleField {
public:
    ConsoleField() = default;
    ConsoleField(const ConsoleField&) = delete;
    ConsoleField& operator=(const ConsoleField&) = delete;
    virtual ~ConsoleField();

    // Asks the field unless its condition is 0 (a malformed one, -1, counts as holding). 1 when
    // it was asked, its variable written (the disk-space field shows its text and writes
    // nothing); 0 when it was skipped, its variable untouched.
    virtual int32_t ask(const DialogFieldDesc& field, InputProvider& input, InstallExchangeInfo& installer) = 0;
};

// A path: the answer normalised (trimmed, backslashes, doubled separators collapsed; a closing
// separator stays). An aborted answer is the variable's default.
class DirectoryField : public ConsoleField {
public:
    int32_t ask(const DialogFieldDesc& field, InputProvider& input, InstallExchangeInfo& installer) override;
};

// Yes or no: the variable holds "1" or "0", or "-1" after an abort. A current value of -1, 0 or 1
// is the default answer.
class CheckboxField : public ConsoleField {
public:
    int32_t ask(const DialogFieldDesc& field, InputProvider& input, InstallExchangeInfo& installer) override;
};

// One of the options of the content (";" between them): the variable holds the chosen option's
// position in the content as written, empty pieces counted though they are not offered, or "-1"
// after an abort, so that the graphical front end reads the same choice from it. The
// description's pieces are shown beside the options when there are no more of them than
// options; the enable conditions ("|" between them) enable the options by position.
class RadioField : public ConsoleField {
public:
    int32_t ask(const DialogFieldDesc& field, InputProvider& input, InstallExchangeInfo& installer) override;
};

// A text: the answer trimmed at both ends. An aborted answer is the variable's default.
class PlainTextField : public ConsoleField {
public:
    int32_t ask(const DialogFieldDesc& field, InputProvider& input, InstallExchangeInfo& installer) override;
};

// A hidden text: the answer stored as typed, its value never shown. An aborted answer is the
// variable's default.
class PasswordField : public ConsoleField {
public:
    int32_t ask(const DialogFieldDesc& field, InputProvider& input, InstallExchangeInfo& installer) override;
};

// The free and the required space of the destinations that the content names (";" between
// them), one line per volume, shown as one message. 0 when the content names none.
class DiskSpaceField : public ConsoleField {
public:
    int32_t ask(const DialogFieldDesc& field, InputProvider& input, InstallExchangeInfo& installer) override;
};

// Whether the console asks fields of the type (Directory, CheckBox, RadioButtons, EditBox,
// Password, DiskSpace); the others (InstallParameter, TextWithLinks, ...) are passed over.
bool isConsoleFieldType(int32_t type);
// The prompt of the type; null for a type the console does not ask, and when memory is exhausted.
std::unique_ptr<ConsoleField> makeConsoleField(int32_t type);

}  // namespace ConsoleInterface
