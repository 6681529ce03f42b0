// A dialog's controls as the engine reads them from the description.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model_common/DescribedBackEnd.h"

namespace {

using ostra_test::DescribedBackEnd;
using Lines = std::vector<std::string>;

// Folds a control's type, texts, geometry, alignment, first two colours, font size and weight into
// one line, so a single comparison covers them. The body text is left out and has to be checked
// through text(). Colours print as eight hex digits, so an unset one shows as 00FFFFFF.
std::string shown(const DialogControlDesc& c) {
    const ElementStyle& s = c.style;
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, " %d,%d %dx%d align %d/%d colours %08X %08X font %d/%d", s.x, s.y, s.w, s.h,
                  s.horizontalAlignment, s.verticalAlignment, s.colours[0], s.colours[1], s.fontSize, s.fontWeight);
    return std::to_string(c.type) + " '" + c.name.c_str() + "' '" + c.condition.c_str() + "' '" + c.details.c_str() + "'" + numbers;
}

TEST(ControlReader, EveryChildNamedLikeAControlKindInDocumentOrder) {
    DescribedBackEnd engine;
    // hLINE matches its kind despite the odd case, while Line, Field and Button yield no control,
    // which leaves four of the seven children.
    ASSERT_TRUE(engine.describe(R"(<OstraGroupInstallation>
  <ColourTheme><CustomGroup Name="Brand" Opacity="80">102030</CustomGroup></ColourTheme>
  <Dialogs><Welcome>
    <hLINE x="1" y="2"/>
    <Line x="5" y="5"/>
    <Field>INSTALL_DIR</Field>
    <Button x="1" y="1">Next</Button>
    <Text Name="title" Condition="[A]=='1'" Details="untitled" x="12px" y="-3" w=" 500 " h="+7" HAlign="Center"
          VAlign="center" BkgColour="FFFFFF" FgColour="group:Brand" FontSize="12" FontWeight="Bold">one\ntwo
three</Text>
    <Image FontSize="12pt" FontWeight="bold" HAlign="middle" VAlign="Top" BkgColour="group:Nothing" FgColour=""/>
    <PlainEditText HAlign="right" VAlign="bottom" FontSize="-2">x</PlainEditText>
  </Welcome></Dialogs>
</OstraGroupInstallation>)"));
    // The theme is read first so that group:Brand can resolve. Clearing the log afterwards keeps
    // its messages out of the comparison at the end.
    engine.readColourTheme();
    engine.log.clear();
    DialogDesc dialog = engine.dialogOf("Welcome");
    EXPECT_EQ(engine.readControl(dialog), 0);
    ASSERT_EQ(dialog.controls.count(), 4);
    EXPECT_EQ(shown(dialog.controls[0]), "12 '' '' '' 1,2 0x0 align 0/0 colours 00FFFFFF 00FFFFFF font -1/0");
    // Numbers tolerate blanks, a plus sign and a px suffix: " 500 " gives 500, "+7" gives 7 and
    // "12px" gives 12. Brand's 102030 comes out with its bytes reversed as 302010, below the
    // opacity 80.
    EXPECT_EQ(shown(dialog.controls[1]),
              "10 'title' '[A]=='1'' 'untitled' 12,-3 500x7 align 22/22 colours FFFFFFFF 80302010 font 12/3");
    // An unknown group leaves the colour unset, but an empty colour text gives opaque black.
    // Lower-case "bold" and the alignment "middle" both end as 0.
    EXPECT_EQ(shown(dialog.controls[2]), "11 '' '' '' 0,0 0x0 align 0/21 colours 00FFFFFF FF000000 font -1/0");
    EXPECT_EQ(shown(dialog.controls[3]), "20 '' '' '' 0,0 0x0 align 23/24 colours 00FFFFFF 00FFFFFF font -2/0");
    // A backslash-n becomes CR LF; a real line break stays.
    EXPECT_STREQ(dialog.controls[1].text(), "one\r\ntwo\nthree");
    EXPECT_STREQ(dialog.controls[0].text(), "");
    // The unknown group, weight and alignment pass silently; the bad font size alone is logged,
    // and the size stays -1.
    EXPECT_EQ(engine.log.lines(), Lines({"WARNING: Failed parsing value of FontSize (integer expected, got: 12pt)"}));
}

TEST(ControlReader, ADialogWithoutAnElementHasNoControls) {
    DescribedBackEnd engine;
    ASSERT_TRUE(engine.describe("<Text>top level</Text>"));
    // The Text element at top level must not be taken for a child of the missing dialog, whose
    // index is -1.
    DialogDesc dialog = engine.dialogOf("Missing");
    ASSERT_EQ(dialog.tagIndex, -1);
    EXPECT_EQ(engine.readControl(dialog), 0);
    EXPECT_EQ(engine.readField(dialog), 0);
    EXPECT_EQ(engine.readTrigger(dialog), 0);
    EXPECT_EQ(dialog.controls.count(), 0);
    EXPECT_EQ(dialog.fields.count(), 0);
}

}  // namespace
