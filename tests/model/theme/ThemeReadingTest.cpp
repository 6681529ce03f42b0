// The engine reading the colour theme and the UI configuration from the description, and what
// the front ends ask of them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model_common/DescribedBackEnd.h"
#include "model_common/ShownColour.h"

namespace {

// Has to return void, because a failed ASSERT returns from the function it stands in.
template <class Element>
void add(GrowableArray<Element>& array, const Element& element) {
    ASSERT_TRUE(array.append(element));
}

using ostra_test::DescribedBackEnd;
using ostra_test::shownColour;
using T = ColourTheme;
using Lines = std::vector<std::string>;

// The description with $FALSE, $TRUE and $MALFORMED standing for the conditions that the test
// back end answers.
std::string withConditions(std::string xml) {
    const std::pair<std::string, const char*> marks[] = {{"$FALSE", DescribedBackEnd::kFalse},
                                                         {"$TRUE", DescribedBackEnd::kTrue},
                                                         {"$MALFORMED", DescribedBackEnd::kMalformed}};
    for (const auto& [mark, condition] : marks) {
        // Each search starts again at the beginning of the text, so the loop ends only if a
        // condition does not contain its own mark.
        for (size_t at = xml.find(mark); at != std::string::npos; at = xml.find(mark))
            xml.replace(at, mark.size(), condition);
    }
    return xml;
}

TEST(ThemeReading, AThemeWhoseConditionFailsOrIsMalformedSetsNothing) {
    DescribedBackEnd engine;
    // The answers must be in place before the theme is read, since reading evaluates the Condition
    // attributes.
    engine.answerConditions();
    // The second theme is nested in another element, because themes count at any depth. Its
    // malformed condition must act like a false one.
    ASSERT_TRUE(engine.describe(withConditions(R"(<OstraGroupInstallation>
  <ColourTheme Condition="$FALSE"><DialogBackground>111111</DialogBackground>
    <CustomGroup Name="Brand">111111</CustomGroup></ColourTheme>
  <Desc><ColourTheme Condition="$MALFORMED"><DialogBackground>222222</DialogBackground></ColourTheme></Desc>
</OstraGroupInstallation>)")));
    engine.readColourTheme();
    EXPECT_FALSE(engine.HasColourTheme());
    for (int32_t index = 0; index < ColourTheme::kEntryCount; ++index)
        EXPECT_EQ(engine.GetThemeColour(index), kUnsetColour) << index;
    // The group inside the rejected theme must not be defined either.
    EXPECT_EQ(engine.colourTheme().groupCount(), 0);
    // The call list shows that both themes were found and that each condition was evaluated once,
    // in document order.
    EXPECT_EQ(engine.calls.of("EvaluateCondition"), Lines({"EvaluateCondition(0)", "EvaluateCondition('a' = 'b')"}));
    // A malformed condition drops its theme without a warning.
    EXPECT_TRUE(engine.log.lines().empty());
}

TEST(ThemeReading, EntriesAndGroupsOfEveryApplicableThemeInDocumentOrder) {
    DescribedBackEnd engine;
    engine.answerConditions();
    // The first theme uses Brand before defining it and the second redefines it, which together
    // show when a group name is resolved. The misspelt case in buttonstext is deliberate: entry
    // names match without regard to case.
    ASSERT_TRUE(engine.describe(withConditions(R"(<OstraGroupInstallation>
  <ColourTheme>
    <DialogBackground>Group:Brand</DialogBackground>
    <DialogForeground>group:Missing</DialogForeground>
    <ListBackground Opacity="50%">FF0000</ListBackground>
    <InputBoxBackground Condition="$FALSE">00FF00</InputBoxBackground>
    <InputBoxText Condition="$MALFORMED">00FF00</InputBoxText>
    <LinkButtons></LinkButtons>
    <buttonstext>0000FF</buttonstext>
    <ActiveText Condition="$TRUE">FFFFFF</ActiveText>
    <NoSuchEntry>123456</NoSuchEntry>
    <CustomGroup Opacity="80">ABCDEF</CustomGroup>
    <CustomGroup Name="Brand" Opacity="80">102030</CustomGroup>
    <CustomGroup Name="Skipped" Condition="$FALSE">102030</CustomGroup>
    <CustomGroup Name="">ABCDEF</CustomGroup>
  </ColourTheme>
  <Other><ColourTheme Condition="$TRUE">
    <ListBackground>00FF00</ListBackground>
    <HighlightedText>group:Brand</HighlightedText>
    <CustomGroup Name="Brand">445566</CustomGroup>
  </ColourTheme></Other>
</OstraGroupInstallation>)")));
    engine.readColourTheme();
    EXPECT_TRUE(engine.HasColourTheme());
    // Brand is 102030 with opacity 80. Without a percent sign the opacity is hexadecimal, so the
    // colour is 0x80302010. DialogBackground keeps this value although the second theme redefines
    // Brand, because an entry stores the resolved colour and not the group's name.
    // HighlightedText, read with the second theme, gets 445566 as 0xFF665544. An empty entry is
    // skipped here and does not become black.
    struct Row {
        int32_t index;
        uint32_t expected;
    } rows[] = {
        {T::kDialogBackground, 0x80302010},      // a group defined further down the theme
        {T::kDialogForeground, kUnsetColour},    // a group that nothing defines
        {T::kListBackground, 0xFF00FF00},        // overwritten by the later theme
        {T::kInputBoxBackground, kUnsetColour},  // its Condition gives 0
        {T::kInputBoxText, kUnsetColour},        // its Condition is malformed
        {T::kLinkButtons, kUnsetColour},         // an empty text
        {T::kButtonsText, 0xFFFF0000},           // kept: the later theme does not name it
        {T::kActiveText, 0xFFFFFFFF},            // white, which is not the unset value
        {T::kHighlightedText, 0xFF665544},       // the group as the later theme redefines it
        {30, kUnsetColour},
        {-1, kUnsetColour},
    };
    for (const Row& row : rows)
        EXPECT_EQ(shownColour(engine.GetThemeColour(row.index)), shownColour(row.expected)) << row.index;
    // Only Brand remains: the two groups without a usable name are refused, Skipped has a false
    // condition, and the redefinition replaces the first colour.
    EXPECT_EQ(engine.colourTheme().groupCount(), 1);
    // The group warnings come first although NoSuchEntry stands above the groups in the document:
    // a theme's groups are read before its entries. An empty Name is reported like a missing one.
    // The undefined group and the malformed condition leave no line.
    EXPECT_EQ(engine.log.lines(), Lines({
                                      "WARNING: Theme custom group tag is missing 'Name' attribute!",
                                      "WARNING: Theme custom group tag is missing 'Name' attribute!",
                                      "WARNING: Colour theme tag is not supported by installer: \"NoSuchEntry\"",
                                  }));
}

TEST(ThemeReading, TheFirstUIConfigurationGivesTheStyleAndTheVersions) {
    DescribedBackEnd engine;
    // Preset to values that the description does not give, so the checks can tell a field that was
    // written from one left alone.
    engine.uiConfiguration_.dialogsStyle = UIConfiguration::kFrameless;
    engine.uiConfiguration_.directoryFieldVersion = 7;
    ASSERT_TRUE(engine.describe(R"(<OstraGroupInstallation>
  <UIConfiguration>
    <DialogsStyle>frameless</DialogsStyle>
    <DialogButtonsVersion>1.5</DialogButtonsVersion>
    <LinkButtonsVersion/>
    <CheckBoxVersion>1</CheckBoxVersion>
    <CheckBoxVersion>2</CheckBoxVersion>
    <ProgressBarVersion>-3</ProgressBarVersion>
    <RadioButtonVersion>+2</RadioButtonVersion>
  </UIConfiguration>
  <UIConfiguration><DialogsStyle>Frameless</DialogsStyle><CheckBoxVersion>5</CheckBoxVersion></UIConfiguration>
</OstraGroupInstallation>)"));
    EXPECT_EQ(engine.readUIConfiguration(), 0);
    const UIConfiguration* configuration = engine.GetUIConfiguration();
    ASSERT_EQ(configuration, &engine.uiConfiguration_);
    // The style name compares with case, so frameless does not match, and the preset style is put
    // back to 0.
    EXPECT_EQ(configuration->dialogsStyle, 0);
    // A text that is not a whole integer gives 0; the leading 1 of 1.5 is not used.
    EXPECT_EQ(configuration->dialogButtonsVersion, 0);
    EXPECT_EQ(configuration->linkButtonsVersion, 0);
    // The first of two equal elements counts, and the 5 of the second UIConfiguration is ignored.
    EXPECT_EQ(configuration->checkBoxVersion, 1);
    EXPECT_EQ(configuration->progressBarVersion, -3);
    EXPECT_EQ(configuration->radioButtonVersion, 2);
    EXPECT_EQ(configuration->directoryFieldVersion, 7);  // no such element: left as it was
    // An element without text is reported as well, with nothing after "got:". The signs in -3 and
    // +2 are accepted without a warning.
    EXPECT_EQ(engine.log.lines(),
              Lines({"WARNING: Failed parsing value of DialogButtonsVersion (integer expected, got: 1.5)",
                     "WARNING: Failed parsing value of LinkButtonsVersion (integer expected, got: )"}));

    DescribedBackEnd frameless;
    // Here the configuration is the root element itself and is still found.
    ASSERT_TRUE(frameless.describe("<UIConfiguration><DialogsStyle>Frameless</DialogsStyle></UIConfiguration>"));
    EXPECT_EQ(frameless.readUIConfiguration(), 0);
    EXPECT_EQ(frameless.GetUIConfiguration()->dialogsStyle, UIConfiguration::kFrameless);

    DescribedBackEnd without;
    ASSERT_TRUE(without.describe("<OstraGroupInstallation/>"));
    // A description without a configuration is no error: the result is 0 and the earlier values
    // stay.
    without.uiConfiguration_.checkBoxVersion = 4;
    EXPECT_EQ(without.readUIConfiguration(), 0);
    EXPECT_EQ(without.GetUIConfiguration()->checkBoxVersion, 4);
}

TEST(ThemeReading, DialogColoursOfDialogsAndSubDialogs) {
    DescribedBackEnd engine;
    DialogDesc dialog;
    dialog.backgroundColour = 0xFF000001;
    dialog.foregroundColour = 0xFF000002;
    DialogDesc sub;
    sub.backgroundColour = 0xFF000003;
    add(dialog.subDialogs, sub);
    add(dialog.subDialogs, sub);
    // The dialogs are put straight into the engine, so no description or theme takes part in this
    // test.
    add(engine.dialogs_, dialog);
    auto shown = [&engine](int32_t d, int32_t s) {
        ColourPair pair = engine.GetDialogColours(d, s);
        return shownColour(pair.background) + " " + shownColour(pair.foreground);
    };
    const std::string unset = shownColour(kUnsetColour) + " " + shownColour(kUnsetColour);
    // A negative second index asks for the dialog itself, whether it is -1 or -5.
    EXPECT_EQ(shown(0, -1), "0xFF000001 0xFF000002");
    EXPECT_EQ(shown(0, -5), "0xFF000001 0xFF000002");
    // The sub-dialog has no foreground of its own, and the answer says so and does not borrow the
    // dialog's.
    EXPECT_EQ(shown(0, 1), "0xFF000003 " + shownColour(kUnsetColour));
    EXPECT_EQ(shown(0, 2), unset);   // sub equal to the sub-dialog count
    EXPECT_EQ(shown(1, -1), unset);  // a dialog out of range
    EXPECT_EQ(shown(-1, -1), unset);
}

TEST(ThemeReading, ApplyingTheThemeUsesTheConfigurationRead) {
    DescribedBackEnd engine;
    ASSERT_TRUE(engine.describe(R"(<OstraGroupInstallation>
  <ColourTheme><CheckBoxTextOff>010203</CheckBoxTextOff><ActiveText>040506</ActiveText></ColourTheme>
  <UIConfiguration><CheckBoxVersion>1</CheckBoxVersion></UIConfiguration>
</OstraGroupInstallation>)"));
    // Both readings must come before the theme is applied, because applyColourTheme works with
    // what they stored in the engine.
    engine.readColourTheme();
    engine.readUIConfiguration();
    DialogDesc dialog;
    DialogFieldDesc checkBox;
    checkBox.type = kFieldCheckBox;
    add(dialog.fields, checkBox);
    engine.applyColourTheme(dialog);
    // Slot 1 is the label. Version 1 takes it from CheckBoxTextOff, so 010203 becomes 0xFF030201.
    // Had the configuration been ignored, version 0 would have fallen back to ActiveText and given
    // 0xFF060504.
    EXPECT_EQ(shownColour(dialog.fields[0].style.colours[1]), "0xFF030201");
}

}  // namespace
