// The colour theme on its own: colour texts with groups, and how the theme fills the colours of
// a dialog that the description left unset.
#include "model/theme/ColourTheme.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/dialogs/DialogDesc.h"
#include "model/dialogs/UIConfiguration.h"
#include "model_common/ShownColour.h"

namespace {

using ostra_test::shownColour;

// A failed ASSERT returns from the function it stands in, which therefore must return void. As a
// helper it can also serve the constructor of Applied, where ASSERT cannot be used directly.
template <class Element>
void add(GrowableArray<Element>& array, const Element& element) {
    ASSERT_TRUE(array.append(element));
}

using T = ColourTheme;

TEST(ColourTheme, ColourTextsNameGroupsWithoutRegardToTheCaseOfThePrefix) {
    ColourTheme theme;
    // Colours are held as opacity, blue, green, red from the highest byte to the lowest, so this
    // group is red 10, green 20, blue 30 with opacity 80, all in hexadecimal.
    ASSERT_TRUE(theme.setGroup("Brand", 0x80302010));
    // The expected values show the byte order: the text FF0000 is red, which lands in the lowest
    // byte as 0xFF0000FF. An opacity of 50% is 255 * 50 / 100 = 127.5, cut to 127 or 7F. An empty
    // text gives opaque black, while a null text, an empty group name or an undefined group gives
    // the unset value.
    struct Case {
        const char* text;
        const char* opacity;
        uint32_t expected;
    } cases[] = {
        {"Group:Brand", nullptr, 0x80302010},
        {"group:Brand", "50%", 0x80302010},  // a group keeps its own opacity
        {"GROUP:Brand", nullptr, 0x80302010},
        {"group:brand", nullptr, kUnsetColour},  // group names compare with case
        {"group:Undefined", nullptr, kUnsetColour},
        {"Group:", nullptr, kUnsetColour},
        {"FF0000", nullptr, 0xFF0000FF},
        {"FF0000", "50%", 0x7F0000FF},
        {"FFFFFF", nullptr, 0xFFFFFFFF},
        {"", nullptr, 0xFF000000},
        {nullptr, nullptr, kUnsetColour},
    };
    for (const Case& c : cases) {
        // The last row has a null text, which the trace cannot take as a string.
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        // Both sides are turned into text so that a failure shows the colours in hexadecimal.
        EXPECT_EQ(shownColour(theme.parseColour(c.text, c.opacity)), shownColour(c.expected));
    }

    ASSERT_TRUE(theme.setGroup("Brand", 0xFF000001));  // a group defined again is replaced
    EXPECT_EQ(theme.parseColour("Group:Brand", nullptr), 0xFF000001u);
    // Defining Brand again reuses its place, so the count stays at one.
    EXPECT_EQ(theme.groupCount(), 1);
}

TEST(ColourTheme, EntriesOutsideTheTableAreUnsetAndCannotBeSet) {
    ColourTheme theme;
    // The valid indices run from 0 to 29. These two writes lie just past each end and must be
    // dropped without a failure.
    theme.setColour(30, 0xFF000001);
    theme.setColour(-1, 0xFF000001);
    // The entries 0 and 29 are read as well, to show that the dropped writes did not land on the
    // nearest valid entry.
    for (int32_t index : {-1, 0, 29, 30}) EXPECT_EQ(theme.colour(index), kUnsetColour) << index;
    theme.setColour(29, 0xFF000002);
    EXPECT_EQ(theme.colour(29), 0xFF000002u);
}

// Every entry of the test themes has a colour of its own, so a filled colour tells which entry it
// came from.
uint32_t entry(int32_t index) { return 0xFF0A0000u + static_cast<uint32_t>(index); }

// The whole table is filled first and the listed entries are cleared afterwards; in the other
// order the loop would fill them again. Entry 5, for example, becomes 0xFF0A0005.
void fillTheme(ColourTheme& theme, std::initializer_list<int32_t> leftUnset) {
    for (int32_t index = 0; index < ColourTheme::kEntryCount; ++index) theme.setColour(index, entry(index));
    for (int32_t index : leftUnset) theme.setColour(index, kUnsetColour);
}

constexpr uint32_t kOwn = 0xFF123456;    // a colour that the description gave
constexpr uint32_t kWhite = 0xFFFFFFFF;  // white as the description writes it

// Only the background can be preset. The other colours stay unset, so whatever they hold after
// apply came from the theme.
DialogControlDesc control(int32_t type, uint32_t background = kUnsetColour) {
    DialogControlDesc made;
    made.type = type;
    made.style.colours[DialogControlDesc::kBackgroundColour] = background;
    return made;
}

// The label colour is the second slot of a field's colours, after the background, which is where
// the expected lists below look for it.
DialogFieldDesc field(int32_t type, uint32_t label = kUnsetColour) {
    DialogFieldDesc made;
    made.type = type;
    made.style.colours[DialogFieldDesc::kLabelColour] = label;
    return made;
}

// The two flag words are separate: flags makes a Default or link button, while styleFlags carries
// a Style such as exit or iconize. A button can have both, and the tests combine them.
DialogButtonDesc button(int32_t flags, int32_t styleFlags) {
    DialogButtonDesc made;
    made.flags = flags;
    made.style.styleFlags = styleFlags;
    return made;
}

// The colours of the two dialogs of the apply test, after the theme: one with every entry set,
// the check box and radio button styles 1 and the buttons version 1, one with a few entries unset
// and every version 0.
struct Applied {
    DialogDesc full;
    DialogDesc sparse;

    Applied() {
        full.foregroundColour = kOwn;
        // The types 10 to 20 land at the indices 0 to 10, so a row below finds a control at its
        // type minus 10: Progress, type 14, is control 4. The control of type 0 follows at 11 and
        // the white Text at 12. A control added in between would shift the rows.
        for (int32_t type = 10; type <= 20; ++type) add(full.controls, control(type));
        add(full.controls, control(0));
        add(full.controls, control(kControlText, kWhite));
        add(full.fields, field(kFieldCheckBox));
        add(full.fields, field(kFieldRadioButtons));
        add(full.fields, field(kFieldEditBox));
        add(full.fields, field(kFieldEditBox, kOwn));
        // In version 1 the Default flag chooses the entries of the default button. A Style
        // replaces the background with InactiveText but leaves the text colour to the kind of
        // button.
        add(full.buttons, button(DialogButtonDesc::kDefaultButton, 0));
        add(full.buttons, button(DialogButtonDesc::kDefaultButton, DialogButtonDesc::kStyleExit));
        add(full.buttons, button(DialogButtonDesc::kLinkStyle, DialogButtonDesc::kStyleIconize));
        add(full.buttons, button(0, 0));
        // A sub-dialog is filled as a dialog of its own first: its text takes the sub-dialog's
        // background, not the dialog's.
        DialogDesc sub;
        add(sub.controls, control(kControlText));
        add(full.subDialogs, sub);
        // With the dialog's background given here and the sub-dialog's left unset, the test can
        // tell the two apart when it looks at the text controls.
        full.backgroundColour = kOwn;
        ColourTheme theme;
        fillTheme(theme, {});
        // Version 1 chooses the separate entries for check boxes, radio buttons and the kinds of
        // dialog buttons. With version 0 these elements use the general field and button entries.
        UIConfiguration styleOne;
        styleOne.checkBoxVersion = 1;
        styleOne.radioButtonVersion = 1;
        styleOne.dialogButtonsVersion = 1;
        theme.apply(full, styleOne);

        add(sparse.controls, control(kControlHLine));
        add(sparse.fields, field(kFieldCheckBox));
        add(sparse.buttons, button(DialogButtonDesc::kLinkStyle, 0));
        add(sparse.buttons, button(DialogButtonDesc::kDefaultButton, DialogButtonDesc::kStyleExit));
        ColourTheme fewer;
        // These gaps bring out the fallbacks: a check box then gets the DialogBackground colour
        // and ActiveText, and the active colours of a link button repeat its ordinary ones.
        // StaticElements has no fallback, so the line control stays unset.
        fillTheme(fewer, {T::kFieldForeground, T::kFieldBackground, T::kActiveButtonsText, T::kActiveButtonsBackground,
                          T::kStaticElements});
        fewer.apply(sparse, UIConfiguration{});
    }
};

using Colours = std::vector<uint32_t>;

// Joins a row's colours into one text, so a single comparison covers them all and a failure prints
// the complete row.
std::string shown(const Colours& colours) {
    std::string text;
    for (uint32_t colour : colours) text += (text.empty() ? "" : " ") + shownColour(colour);
    return text;
}

// The first count colours of the style.
Colours coloursOf(const ElementStyle& style, int32_t count) { return Colours(style.colours, style.colours + count); }

// The rows cover the choice of entry for each kind of element. Text, Image and SlideShow take the
// background of their dialog, so the dialog's own colours must be filled before its controls. The
// list, task and edit controls take ListBackground, while HLine and Border get only a foreground.
TEST(ColourTheme, ApplyFillsOnlyUnsetColoursByTheElementKind) {
    Applied a;
    const DialogDesc& f = a.full;
    const DialogDesc& s = a.sparse;
    // Inside this test the name means reading a control's first two colours and hides the function
    // above that builds one.
    auto control = [](const DialogDesc& d, int32_t i) { return coloursOf(d.controls[i].style, 2); };
    auto e = [](int32_t index) { return entry(index); };
    const uint32_t unset = kUnsetColour;
    // Each row reads its colours through a function when the loop reaches it. The number of
    // colours read must equal the number expected, as the joined texts are compared whole: the
    // check box reads eight slots and lists two of them as unset.
    struct Row {
        const char* what;
        std::function<Colours()> actual;
        Colours expected;  // for controls: background, foreground
    } rows[] = {
        {"the dialog's own colours are kept",
         [&] {
             return Colours{f.backgroundColour, f.foregroundColour};
         },
         {kOwn, kOwn}},
        {"an unset dialog background",
         [&] {
             return Colours{s.backgroundColour, s.foregroundColour};
         },
         {e(T::kDialogBackground), e(T::kDialogForeground)}},
        {"Text", [&] { return control(f, 0); }, {kOwn, e(T::kActiveText)}},
        {"Image", [&] { return control(f, 1); }, {kOwn, unset}},
        {"HLine", [&] { return control(f, 2); }, {unset, e(T::kStaticElements)}},
        {"RichEditText", [&] { return control(f, 3); }, {e(T::kListBackground), unset}},
        {"Progress", [&] { return control(f, 4); }, {e(T::kProgressBarBackground), e(T::kProgressBarForeground)}},
        {"List", [&] { return control(f, 5); }, {e(T::kListBackground), e(T::kActiveText)}},
        {"TaskLB", [&] { return control(f, 6); }, {e(T::kListBackground), unset}},
        {"Border", [&] { return control(f, 7); }, {unset, e(T::kStaticElements)}},
        {"SlideShow", [&] { return control(f, 8); }, {kOwn, unset}},
        {"HtmlEditText", [&] { return control(f, 9); }, {e(T::kListBackground), unset}},
        {"PlainEditText", [&] { return control(f, 10); }, {e(T::kListBackground), unset}},
        {"a control of no known type", [&] { return control(f, 11); }, {unset, unset}},
        {"a Text whose BkgColour is FFFFFF", [&] { return control(f, 12); }, {kWhite, e(T::kActiveText)}},
        {"a check box in style 1: pad and text off, pad and text on, check mark, pad hovered",
         [&] { return coloursOf(f.fields[0].style, 8); },
         {e(T::kCheckBoxPadOff), e(T::kCheckBoxTextOff), e(T::kCheckBoxPadOn), e(T::kCheckBoxTextOn),
          e(T::kCheckBoxCheckMark), e(T::kCheckBoxPadHovered), unset, unset}},
        {"radio buttons in style 1", [&] { return coloursOf(f.fields[1].style, 1); }, {e(T::kCheckBoxPadOff)}},
        {"an ordinary field with FieldForeground and FieldBackground set",
         [&] { return coloursOf(f.fields[2].style, 8); },
         {e(T::kFieldBackground), e(T::kFieldForeground), e(T::kInputBoxBackground), e(T::kInputBoxText),
          e(T::kButtonsBackground), e(T::kButtonsText), e(T::kInvalidFieldBackground), e(T::kInvalidFieldForeground)}},
        {"a field's own label colour", [&] { return coloursOf(f.fields[3].style, 2); }, {e(T::kFieldBackground), kOwn}},
        {"a check box in style 0, FieldForeground and FieldBackground unset",
         [&] { return coloursOf(s.fields[0].style, 3); },
         {e(T::kDialogBackground), e(T::kActiveText), e(T::kInputBoxBackground)}},
        {"an unset entry leaves the colour unset", [&] { return control(s, 0); }, {unset, unset}},
        {"a Default button in version 1: background, text, active background, active text",
         [&] { return coloursOf(f.buttons[0].style, 4); },
         {e(T::kDefaultButtonBackground), e(T::kDefaultButtonText), e(T::kDefaultActiveButtonBackground),
          e(T::kDefaultActiveButtonText)}},
        {"a Default button with a Style in version 1",
         [&] { return coloursOf(f.buttons[1].style, 2); },
         {e(T::kInactiveText), e(T::kDefaultButtonText)}},
        {"a link button with a Style in version 1",
         [&] { return coloursOf(f.buttons[2].style, 4); },
         {e(T::kInactiveText), e(T::kButtonsText), e(T::kActiveButtonsBackground), e(T::kActiveButtonsText)}},
        {"a plain button in version 1",
         [&] { return coloursOf(f.buttons[3].style, 2); },
         {e(T::kButtonsBackground), e(T::kButtonsText)}},
        {"a link button in version 0, without active entries",
         [&] { return coloursOf(s.buttons[0].style, 4); },
         {e(T::kButtonsBackground), e(T::kLinkButtons), e(T::kButtonsBackground), e(T::kLinkButtons)}},
        {"a Default button with a Style in version 0",
         [&] { return coloursOf(s.buttons[1].style, 2); },
         {e(T::kButtonsBackground), e(T::kButtonsText)}},
        {"a sub-dialog",
         [&] {
             // Both colours come from the theme although the enclosing dialog has its own, so a
             // sub-dialog does not inherit them.
             return Colours{f.subDialogs[0].backgroundColour, f.subDialogs[0].foregroundColour};
         },
         {e(T::kDialogBackground), e(T::kDialogForeground)}},
        {"a sub-dialog's text",
         [&] { return control(f.subDialogs[0], 0); },
         {e(T::kDialogBackground), e(T::kActiveText)}},
    };
    for (const Row& row : rows) EXPECT_EQ(shown(row.actual()), shown(row.expected)) << row.what;
}

TEST(ColourTheme, AnEmptyThemeChangesNothing) {
    DialogDesc dialog;
    add(dialog.controls, control(kControlText));
    add(dialog.fields, field(kFieldEditBox));
    add(dialog.buttons, button(0, 0));
    // A theme without entries has only unset values to offer, so nothing may change, not even to
    // black.
    ColourTheme().apply(dialog, UIConfiguration{});
    EXPECT_EQ(dialog.backgroundColour, kUnsetColour);
    // Goes through every slot of the style, including those that a control of this type does not
    // use.
    for (uint32_t colour : dialog.controls[0].style.colours) EXPECT_EQ(colour, kUnsetColour);
    for (uint32_t colour : dialog.fields[0].style.colours) EXPECT_EQ(colour, kUnsetColour);
    for (uint32_t colour : dialog.buttons[0].style.colours) EXPECT_EQ(colour, kUnsetColour);
}

}  // namespace
