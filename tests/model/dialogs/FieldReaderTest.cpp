// A dialog's fields as the engine reads them from the description, with the triggers that the
// fields on disk-space variables add.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/DiskSpaceEvaluator.h"
#include "model_common/DescribedBackEnd.h"

namespace {

using ostra_test::DescribedBackEnd;
using Lines = std::vector<std::string>;

// Covers the numbers of a field's style in one string, so one comparison checks them all. A field
// that gives only x and y shows the defaults: size -1x-1, alignment 0/0 and font -1/0.
std::string geometry(const DialogFieldDesc& f) {
    const ElementStyle& s = f.style;
    char text[128];
    std::snprintf(text, sizeof text, "%d,%d %dx%d align %d/%d at %d font %d/%d", s.x, s.y, s.w, s.h,
                  s.horizontalAlignment, s.verticalAlignment, s.alignPositionX, s.fontSize, s.fontWeight);
    return text;
}

// The colours are joined in array order, so the position tells which attribute filled each one.
// The bytes come out reversed under an FF: LabelColour "010203" is FF030201, while an unset colour
// is 00FFFFFF.
std::string colours(const DialogFieldDesc& f) {
    std::string shown;
    for (uint32_t colour : f.style.colours) {
        char text[16];
        // Sixteen bytes are enough for the separating space, eight hexadecimal digits and the
        // terminator.
        std::snprintf(text, sizeof text, "%s%08X", shown.empty() ? "" : " ", colour);
        shown += text;
    }
    return shown;
}

TEST(FieldReader, EveryFieldWithItsTypeGeometryTextsAndColours) {
    DescribedBackEnd engine;
    // The two lengths test different limits: a label is cut to its first 199 characters, a tooltip
    // of 3000 comes back whole.
    std::string label(300, 'L');
    std::string tooltip(3000, 't');
    std::string longTexts = "Label=\"" + label + "\" Tooltip=\"" + tooltip + "\"";
    ASSERT_TRUE(engine.describe(R"(<OstraGroupInstallation><Dialogs><Options>
    <Field Type="Directory" x="10" y="20">INSTALL_DIR</Field>
    <Text>no field</Text>
    <Field Type="Nonsense" x="1" y="2" w="3" h="4" HAlign="LEFT" VAlign="center" Label="Label" Content="Content"
           Condition="Condition" Description="Description" Enable="Enable" ValidationVariable="Valid"
           Tooltip="Tip" Style="Bold" LabelColour="010203" InputBkgColour="040506" InputFgColour="070809"
           ButtonBkgColour="0A0B0C" ButtonFgColour="0D0E0F" InvalidBkgColour="FFFFFF" InvalidFgColour="000000"
           AlignPositionX="40px" FontSize="+9" FontWeight="Light">CHOICE</Field>
    <Field Type="InstallParameter" Content="info" HAlign="center">SUMMARY</Field>
    <field type="INSTALLPARAMETER" Content="Other">OTHER</field>
    <Field )" + longTexts + R"( FontSize="12pt"/>
  </Options></Dialogs></OstraGroupInstallation>)"));
    DialogDesc dialog = engine.dialogOf("Options");
    EXPECT_EQ(engine.readField(dialog), 0);
    // The Text element is not a field, the lower-case 'field' is one, and so is the last element
    // although it names no variable.
    ASSERT_EQ(dialog.fields.count(), 5);
    const DialogFieldDesc& directory = dialog.fields[0];
    EXPECT_EQ(directory.type, kFieldDirectory);
    EXPECT_STREQ(directory.variable, "INSTALL_DIR");
    EXPECT_EQ(geometry(directory), "10,20 -1x-1 align 0/0 at 0 font -1/0");
    EXPECT_EQ(colours(directory), "00FFFFFF 00FFFFFF 00FFFFFF 00FFFFFF 00FFFFFF 00FFFFFF 00FFFFFF 00FFFFFF");

    const DialogFieldDesc& choice = dialog.fields[1];
    EXPECT_EQ(choice.type, kFieldNone);  // a Type outside the table; everything else is read
    EXPECT_STREQ(choice.variable, "CHOICE");
    // Alignment names match in any case, and AlignPositionX takes the leading number of "40px".
    // FontSize is stricter: "+9" passes here, but the last field's "12pt" does not.
    EXPECT_EQ(geometry(choice), "1,2 3x4 align 20/22 at 40 font 9/2");
    EXPECT_EQ(Lines({choice.label.c_str(), choice.content.c_str(), choice.condition.c_str(), choice.description.c_str(),
                     choice.enable.c_str(), choice.validationVariable.c_str(), choice.tooltip.c_str(), choice.styleText.c_str()}),
              Lines({"Label", "Content", "Condition", "Description", "Enable", "Valid", "Tip", "Bold"}));
    // Colour 0 is not read from the description.
    EXPECT_EQ(colours(choice), "00FFFFFF FF030201 FF060504 FF090807 FF0C0B0A FF0F0E0D FFFFFFFF FF000000");

    // An InstallParameter field keeps its type; its kind comes from its content.
    EXPECT_EQ(dialog.fields[2].type, kFieldInstallParameter);
    // "info" is recognised in lower case, whereas "Other" below gives kFieldNone without changing
    // the field's type.
    EXPECT_EQ(installParameterKindOf(dialog.fields[2].content), kFieldInfo);
    EXPECT_EQ(dialog.fields[2].style.horizontalAlignment, kAlignCenter);
    EXPECT_EQ(dialog.fields[3].type, kFieldInstallParameter);
    EXPECT_EQ(installParameterKindOf(dialog.fields[3].content), kFieldNone);

    const DialogFieldDesc& long_ = dialog.fields[4];
    EXPECT_EQ(std::string(long_.label), label.substr(0, 199));
    EXPECT_EQ(std::string(long_.tooltip.c_str()), tooltip);
    EXPECT_STREQ(long_.variable, "");
    // The rejected "12pt" leaves the default -1 in place and accounts for the single log line.
    EXPECT_EQ(long_.style.fontSize, -1);
    EXPECT_EQ(engine.log.lines(), Lines({"WARNING: Failed parsing value of FontSize (integer expected, got: 12pt)"}));
    EXPECT_EQ(dialog.triggers.count(), 0);  // no variable is tracked
}

// Two of the three fields use the tracked variable and each adds a trigger of its own; the EditBox
// on OTHER_DIR adds none.
TEST(FieldReader, FieldsOnATrackedVariableAddTheirDiskSpaceTriggersBeforeTheDialogsOwn) {
    DescribedBackEnd engine;
    // Has to come before readField, which adds triggers only for variables that are already
    // tracked.
    engine.GetDiskSpaceEvaluator()->addTrackedVariable("INSTALL_DIR");
    ASSERT_TRUE(engine.describe(R"(<OstraGroupInstallation><Dialogs><Destination>
    <Trigger EvaluateOn="Start" Variable="A" Value="1"/>
    <Field Type="Directory">INSTALL_DIR</Field>
    <Field Type="EditBox">OTHER_DIR</Field>
    <Field Type="DiskSpace">INSTALL_DIR</Field>
  </Destination></Dialogs></OstraGroupInstallation>)"));
    DialogDesc dialog = engine.dialogOf("Destination");
    // The call order decides the trigger order. The description puts its Trigger above the fields,
    // yet it ends up last because readField has already appended two.
    EXPECT_EQ(engine.readField(dialog), 0);
    // The result matches the dialog's total, the two added triggers and the one read here, not
    // just the latter.
    EXPECT_EQ(engine.readTrigger(dialog), 3);
    EXPECT_EQ(dialog.fields.count(), 3);
    // Fatal, since the checks below index up to 2.
    ASSERT_EQ(dialog.triggers.count(), 3);
    for (int32_t i = 0; i < 2; ++i) {
        const DialogTriggerDesc& trigger = dialog.triggers[i];
        SCOPED_TRACE(i);
        // Kinds is a bit mask; 7 has its three lowest bits set, so these triggers are not tied to
        // one kind of event.
        EXPECT_EQ(trigger.kinds, 7);
        EXPECT_EQ(trigger.type, kTriggerDiskSpace);
        EXPECT_STREQ(trigger.variable, "INSTALL_DIR");
        // The value is the variable's name in brackets, built from the name the field gave.
        EXPECT_STREQ(trigger.value, "[INSTALL_DIR]");
        EXPECT_STREQ(trigger.condition, "");
        // A text that was never set may be a null pointer, which EXPECT_STREQ tells apart from "",
        // so null is turned into "" first.
        EXPECT_STREQ(trigger.text.c_str() != nullptr ? trigger.text.c_str() : "", "");
        EXPECT_EQ(trigger.updateMask, 0);
    }
    EXPECT_STREQ(dialog.triggers[2].variable, "A");
    EXPECT_TRUE(engine.log.lines().empty());
}

}  // namespace
