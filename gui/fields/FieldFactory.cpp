/*
 * Turns a field record into a live field. createField brings the record's sizes to pixels, picks
 * the class from the record's type, hands the field its record and frame, and only then has it
 * make its controls, raise them and take its enabled state. In builds with test hooks, an
 * installed factory replaces all of this.
 */
#include "gui/fields/FieldFactory.h"

#include <utility>

#include "gui/GuiScale.h"
#include "gui/MainFrame.h"
#include "gui/fields/CheckBoxField.h"
#include "gui/fields/DialogField.h"
#include "gui/fields/DirectoryField.h"
#include "gui/fields/DiskSpaceField.h"
#include "gui/fields/EditBoxField.h"
#include "gui/fields/InstallParameterField.h"
#include "gui/fields/RadioButtonsField.h"
#include "gui/fields/TextWithLinksField.h"
#include "model/Installer.h"
#include "model/dialogs/UIConfiguration.h"

namespace {

// A field of width -1 or 0 ends this far before the page's right edge.
constexpr int32_t kRightMargin = 16;
constexpr int32_t kSpacing = 8;

#ifdef OSTRA_TEST_HOOKS
FieldFactory& testFactory() {
    // Starts empty, which createField reads as no replacement.
    static FieldFactory factory;
    return factory;
}
#endif

// The width at the GUI scale: below -1 it counts back from the page's right
// edge, -1 and 0 fill the page up to its margin.
int32_t fieldWidth(int32_t width, int32_t x, int32_t pageWidth) {
    // The sum is done in 64 bits so it cannot overflow before it is clamped. At a scale of 1, with
    // a page 600 wide and x at 40, a width of -100 gives 600 - 100 - 40 = 460, and -1 gives 600 -
    // 16 - 40 = 544.
    if (width < -1) return clampedPixels(int64_t{guiScaled(width)} + pageWidth - x);
    if (width <= 0) return clampedPixels(int64_t{pageWidth} - guiScaled(kRightMargin) - x);
    return guiScaled(width);
}

// The field class of the record's type, or null for a type without one here.
DialogField* makeField(const DialogFieldDesc& desc, int32_t spacing, int32_t index, bool skinnedDirectory) {
    switch (desc.type) {
        case kFieldDirectory:
            if (skinnedDirectory) return new SpecialDirectoryField(spacing, index);
            return new DirectoryField(spacing, index);
        case kFieldEditBox:
            return new EditBoxField(spacing, index, true);
        case kFieldPassword:
            return new PasswordField(spacing, index);
        case kFieldInstallParameter:
            return new InstallParameterField(spacing, index, installParameterKindOf(desc.content));
        case kFieldDiskSpace:
            return new DiskSpaceField(spacing, index, desc.content);
        case kFieldCheckBox:
            return new CheckBoxField(spacing, index);
        case kFieldRadioButtons:
            return new RadioButtonsField(spacing, index);
        case kFieldTextWithLinks:
            return new TextWithLinksField(spacing, index);
        default:
            // 35 and unknown codes never give one.
            return nullptr;
    }
}

}  // namespace

DialogField* createField(MainFrame* frame, DialogFieldDesc desc, int32_t x, int32_t& y, int32_t& nextId, int32_t index,
                         bool show) {
#ifdef OSTRA_TEST_HOOKS
    // Taken before the null check and the scaling, so a test's factory gets the record unscaled
    // and the frame as passed.
    if (testFactory()) return testFactory()(frame, desc, x, y, nextId, index, show);
#endif
    if (frame == nullptr) return nullptr;
    int pageWidth = 0;
    int pageHeight = 0;
    frame->getPageSize(&pageWidth, &pageHeight);
    ElementStyle& style = desc.style;
    // x is used as passed, while the record's own sizes are scaled here, once, in the local copy.
    style.w = fieldWidth(style.w, x, pageWidth);
    if (style.h > 0) style.h = guiScaled(style.h);
    if (style.alignPositionX != 0) style.alignPositionX = guiScaled(style.alignPositionX);

    Installer* installer = frame->installer;
    const UIConfiguration* configuration = installer != nullptr ? installer->GetUIConfiguration() : nullptr;
    // Without an installer or a configuration the plain directory field is made.
    const bool skinnedDirectory = configuration != nullptr && configuration->directoryFieldVersion == 1;

    DialogField* field = makeField(desc, guiScaled(kSpacing), index, skinnedDirectory);
    if (field == nullptr) return nullptr;
    // The record and the frame must be in place before createControls, which reads both; an edit
    // box without a frame makes no windows at all.
    static_cast<void>(field->desc.assign(desc));
    field->frame = frame;
    field->createControls(x, y, nextId, show);
    field->raise();
    // Evaluated once the controls exist. Radio buttons are left out, and a field with no condition
    // keeps the state it was made with.
    if (desc.enable[0] != '\0' && desc.type != kFieldRadioButtons && installer != nullptr)
        field->setEnabled(installer->EvaluateCondition(desc.enable) != 0);
    return field;
}

#ifdef OSTRA_TEST_HOOKS
FieldFactory replaceFieldFactory(FieldFactory factory) {
    // The old factory is moved out before the new one goes in, so a test can put it back
    // afterwards.
    FieldFactory replaced = std::move(testFactory());
    testFactory() = std::move(factory);
    return replaced;
}
#endif
