// The element records of a dialog: buttons, controls, fields, tasks and triggers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "model/dialogs/DialogDesc.h"

namespace {

// Unset differs by member: colours are 0x00ffffff, the font size is -1 and the rest is 0. A new
// default in the style has to be matched here, as all three record types with a style are checked
// against it.
void expectUnsetStyle(const ElementStyle& style) {
    for (uint32_t colour : style.colours) EXPECT_EQ(colour, 0xffffffu);
    EXPECT_EQ(style.fontSize, -1);
    EXPECT_EQ(style.fontWeight, 0);
    EXPECT_EQ(style.styleFlags, 0);
    EXPECT_EQ(style.horizontalAlignment, 0);
    EXPECT_EQ(style.verticalAlignment, 0);
    EXPECT_EQ(style.alignPositionX, 0);
}

TEST(DialogElements, NewRecordsHaveEmptyTextsUnsetColoursAndTheDefaultFont) {
    DialogButtonDesc button;
    for (const char* text : {button.label.c_str(), button.condition.c_str(), button.enableCondition.c_str(),
                             button.action.c_str()}) {
        EXPECT_STREQ(text, "");
    }
    EXPECT_EQ(button.dialogShift, 0);
    EXPECT_EQ(button.flags, 0);
    expectUnsetStyle(button.style);

    DialogControlDesc control;
    for (const char* text : {control.name.c_str(), control.condition.c_str(), control.details.c_str()}) {
        EXPECT_STREQ(text, "");
    }
    // A control without a text returns null, not an empty string, so callers must test the pointer
    // before reading it.
    EXPECT_EQ(control.text(), nullptr);
    EXPECT_EQ(control.type, 0);
    expectUnsetStyle(control.style);

    DialogFieldDesc field;
    for (const char* text : {field.label.c_str(), field.variable.c_str(), field.content.c_str(), field.condition.c_str(),
                             field.description.c_str(), field.enable.c_str(), field.validationVariable.c_str()}) {
        EXPECT_STREQ(text, "");
    }
    // The tooltip and style text are checked by length rather than by content, so the test does
    // not depend on whether an empty one points to a text or is null.
    EXPECT_EQ(field.tooltip.length(), 0);
    EXPECT_EQ(field.styleText.length(), 0);
    EXPECT_EQ(field.type, kFieldNone);
    expectUnsetStyle(field.style);

    DialogTaskDesc task;
    for (const char* text : {task.name, task.currentLabel, task.finishLabel, task.unreachedLabel, task.showCondition,
                             task.enableCondition}) {
        EXPECT_STREQ(text, "");
    }
    EXPECT_EQ(task.state, 0);

    DialogTriggerDesc trigger;
    for (const char* text : {trigger.variable, trigger.value, trigger.condition}) EXPECT_STREQ(text, "");
    EXPECT_EQ(trigger.text.length(), 0);
    EXPECT_EQ(trigger.kinds, 0);
    EXPECT_EQ(trigger.type, kTriggerVarChange);
    EXPECT_EQ(trigger.updateMask, 0);
}

// Each row sets one text of one record from a long input and reads back what was kept.
struct CutRow {
    const char* what;
    // The length of the generated input, and below it how many of its leading characters must
    // survive. Equal numbers mean that the text is stored whole.
    int32_t inputLength;
    int32_t keptLength;
    // Builds its own record, sets one text and returns it as a std::string, a copy that outlives
    // the record.
    std::function<std::string(const char* input)> setAndRead;
};

// The texts of limited size keep one character less than their buffer because the terminating zero
// needs a place: 199, 511, 1023 or 2047 here. The control text and the field tooltip have no such
// limit and keep all 5000 and 3000 characters.
TEST(DialogElements, TextsAreCutToTheirBufferLessOne) {
    const CutRow rows[] = {
        {"dialog condition", 600, 511,
         [](const char* in) {
             DialogDesc d;
             d.set("Welcome", in);
             return std::string(d.condition);
         }},
        {"dialog name", 250, 199,
         [](const char* in) {
             // Goes through the constructor, whereas the row above uses set(), so both ways in are
             // shown to cut.
             DialogDesc d(in, 0, 760, 520, kUnsetColour, kUnsetColour, 0, nullptr, nullptr, nullptr);
             return std::string(d.name);
         }},
        {"button label", 250, 199,
         [](const char* in) {
             DialogButtonDesc b;
             b.set(in, nullptr, nullptr, nullptr);
             return std::string(b.label);
         }},
        {"button action", 3000, 2047,
         [](const char* in) {
             DialogButtonDesc b;
             b.set(nullptr, nullptr, nullptr, in);
             return std::string(b.action);
         }},
        {"control details", 600, 511,
         [](const char* in) {
             DialogControlDesc c;
             EXPECT_TRUE(c.set(nullptr, nullptr, in, nullptr));
             return std::string(c.details);
         }},
        {"control text, of any length", 5000, 5000,
         [](const char* in) {
             DialogControlDesc c;
             EXPECT_TRUE(c.set(nullptr, nullptr, nullptr, in));
             return std::string(c.text());
         }},
        {"field label", 250, 199,
         [](const char* in) {
             DialogFieldDesc f;
             EXPECT_TRUE(f.set(in, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
             return std::string(f.label);
         }},
        {"field tooltip, whole", 3000, 3000,
         [](const char* in) {
             DialogFieldDesc f;
             EXPECT_TRUE(f.set(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, in, nullptr));
             return std::string(f.tooltip.c_str());
         }},
        {"task show condition", 600, 511,
         [](const char* in) {
             DialogTaskDesc t;
             t.set(nullptr, nullptr, nullptr, nullptr, in, nullptr);
             return std::string(t.showCondition);
         }},
        {"trigger value", 2000, 1023,
         [](const char* in) {
             DialogTriggerDesc t;
             t.set(nullptr, in, nullptr);
             return std::string(t.value);
         }},
        {"a null text", 0, 0,
         [](const char*) {
             DialogButtonDesc b;
             // The first call puts in a text so that the second has something to clear. A null
             // argument empties the label; it does not mean that the old value is kept.
             b.set("old", nullptr, nullptr, nullptr);
             b.set(nullptr, nullptr, nullptr, nullptr);
             return std::string(b.label);
         }},
    };
    for (const CutRow& row : rows) {
        SCOPED_TRACE(row.what);
        std::string input;
        // A running alphabet makes a wrong cut visible. With 199 characters kept the last one is
        // the letter at index 198, and 198 % 26 = 16 gives q; input of one repeated letter would
        // reveal a wrong length but not a wrong position.
        for (int32_t i = 0; i < row.inputLength; ++i) input += static_cast<char>('a' + i % 26);
        EXPECT_EQ(row.setAndRead(input.c_str()), input.substr(0, static_cast<size_t>(row.keptLength)));
    }
}

// A record's texts set from its own texts, swapped: each is read before any is replaced, long
// ones (on the heap) as well as short ones.
TEST(DialogElements, TextsMaySwapWithinOneRecord) {
    // At 300 characters this is longer than a label may be, so it covers cutting and swapping
    // together.
    const std::string longText(300, 'L');
    for (const char* first : {"short", longText.c_str()}) {
        SCOPED_TRACE(first);
        // What the record keeps of the first text: all of "short", but 199 of the 300 characters.
        // The swap then moves this cut text, not the original.
        const std::string kept = std::string(first).substr(0, 199);
        DialogButtonDesc button;
        button.set(first, "second", "third", "fourth");
        // The arguments point into the record being changed. If the label were overwritten first,
        // the action would receive "fourth" instead of the old label.
        EXPECT_TRUE(button.set(button.action, button.enableCondition, button.condition, button.label));
        EXPECT_EQ(std::string(button.label.c_str()) + "|" + button.condition.c_str() + "|" +
                      button.enableCondition.c_str() + "|" + button.action.c_str(),
                  "fourth|third|second|" + kept);

        DialogFieldDesc field;
        ASSERT_TRUE(field.set(first, "VAR", "content", nullptr, nullptr, nullptr, nullptr, "tip", nullptr));
        // The old label goes to three places, the variable, the tooltip and the style text, while
        // the old tooltip moves into the content. Replacing the tooltip's string before the
        // content was taken from it would leave that argument dangling.
        EXPECT_TRUE(field.set(field.variable, field.label, field.tooltip.c_str(), nullptr, field.content, nullptr,
                              nullptr, field.label, field.label));
        // Read in order: label, variable, content, description, tooltip, style text. The old
        // content has arrived in the description.
        EXPECT_EQ(std::string(field.label.c_str()) + "|" + field.variable.c_str() + "|" + field.content.c_str() +
                      "|" + field.description.c_str() + "|" + field.tooltip.c_str() + "|" + field.styleText.c_str(),
                  "VAR|" + kept + "|tip|content|" + kept + "|" + kept);

        DialogControlDesc control;
        ASSERT_TRUE(control.set(first, "cond", nullptr, "text"));
        // The control's own text is passed as the details while the name becomes the new text, so
        // the old text block must stay alive until its characters have been taken.
        EXPECT_TRUE(control.set(control.condition, control.name, control.text(), control.name));
        EXPECT_EQ(std::string(control.name.c_str()) + "|" + control.condition.c_str() + "|" +
                      control.details.c_str() + "|" + control.text(),
                  "cond|" + kept + "|text|" + kept);

        DialogDesc dialog;
        ASSERT_TRUE(dialog.set(first, "[A]=1"));
        // The condition buffer is larger than the name's, so the name, already cut to 199, fits
        // into it without losing more.
        EXPECT_TRUE(dialog.set(dialog.condition, dialog.name));
        EXPECT_EQ(std::string(dialog.name.c_str()) + "|" + dialog.condition.c_str(), "[A]=1|" + kept);
    }
}

// Replacing the two characters backslash and n by CR and LF keeps the length the same. Other
// backslashes stay, including one at the very end of the text, where there is no next character to
// look at.
TEST(DialogElements, ControlTextTurnsBackslashNIntoALineBreak) {
    struct Case {
        const char* text;
        const char* stored;
    } cases[] = {
        {"first\\nsecond", "first\r\nsecond"},
        {"\\n\\n", "\r\n\r\n"},
        {"ends in a backslash\\", "ends in a backslash\\"},
        {"\\\\n", "\\\r\n"},
        {"a real\nbreak", "a real\nbreak"},
        {"\\t stays", "\\t stays"},
        {"", ""},
    };
    // In the case with two backslashes before the n, the first is kept and the second forms the
    // pair: there is no escape for a literal backslash-n.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DialogControlDesc control;
        ASSERT_TRUE(control.set("Name", "", "", c.text));
        EXPECT_STREQ(control.text(), c.stored);
        // Taking a control's text again changes nothing more.
        ASSERT_TRUE(control.set(control.name, control.condition, control.details, control.text()));
        EXPECT_STREQ(control.text(), c.stored);
    }

    DialogControlDesc without;
    ASSERT_TRUE(without.set("Line", nullptr, nullptr, "something"));
    // Passing null removes the text, so text() is null again. An empty text is a different case
    // and is stored as "", as the last row of the table shows.
    ASSERT_TRUE(without.set("Line", nullptr, nullptr, nullptr));
    EXPECT_EQ(without.text(), nullptr);
    // Copying has to carry the null over and not turn it into an empty text or read through it.
    DialogControlDesc copy(without);
    EXPECT_EQ(copy.text(), nullptr);
    EXPECT_STREQ(copy.name, "Line");
}

// Covers the copy constructor and the assignment operator with the same checks, since both have to
// duplicate the text.
TEST(DialogElements, ACopiedControlOwnsItsText) {
    DialogControlDesc control;
    control.type = kControlImage;
    control.style.x = 12;
    ASSERT_TRUE(control.set("Logo", "[A]", "fit", "logo.png"));
    DialogControlDesc copy(control);
    DialogControlDesc assigned;
    assigned = control;
    for (const DialogControlDesc* c : {&copy, &assigned}) {
        // Different addresses mean that each control has a text block of its own, so destroying
        // one of the three does not take the text from the others.
        EXPECT_NE(c->text(), control.text());
        EXPECT_STREQ(c->text(), "logo.png");
        EXPECT_STREQ(c->details, "fit");
        EXPECT_EQ(c->type, kControlImage);
        EXPECT_EQ(c->style.x, 12);
    }
}

// A field's tooltip and style text are duplicated on assignment, whereas a dialog shares its
// automatic condition and alias with its copy.
TEST(DialogElements, FieldAssignMakesItsStringsAnew) {
    DialogFieldDesc source;
    ASSERT_TRUE(source.set("Label", "VAR", "a;b", "[C]", "Desc", "[E]", "VALID", "A tip", "bold"));
    source.type = kFieldRadioButtons;
    // Colour and position sit inside the style, so these two values show that the style is copied
    // along with the texts.
    source.style.colours[DialogFieldDesc::kLabelColour] = 0xff0000ff;
    source.style.alignPositionX = 40;

    DialogFieldDesc target;
    ASSERT_TRUE(target.assign(source));
    EXPECT_STREQ(target.label, "Label");
    EXPECT_STREQ(target.variable, "VAR");
    EXPECT_STREQ(target.content, "a;b");
    EXPECT_STREQ(target.validationVariable, "VALID");
    EXPECT_EQ(target.type, kFieldRadioButtons);
    EXPECT_EQ(target.style.colours[DialogFieldDesc::kLabelColour], 0xff0000ffu);
    EXPECT_EQ(target.style.alignPositionX, 40);
    EXPECT_STREQ(target.tooltip.c_str(), "A tip");
    EXPECT_STREQ(target.styleText.c_str(), "bold");
    EXPECT_NE(target.tooltip.c_str(), source.tooltip.c_str());
    EXPECT_NE(target.styleText.c_str(), source.styleText.c_str());
    // A count of 1 on either side confirms that no buffer is shared; sharing would give 2.
    EXPECT_EQ(source.tooltip.referenceCount(), 1);
    EXPECT_EQ(target.styleText.referenceCount(), 1);

    // In a self-assignment source and target strings are the same objects, so releasing the old
    // tooltip before making the new one would lose it.
    ASSERT_TRUE(target.assign(target));
    EXPECT_STREQ(target.tooltip.c_str(), "A tip");
}

}  // namespace
