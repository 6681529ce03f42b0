// The wizard's dialogs: every child of Dialogs (UninstallDialogs in an uninstallation) with its
// content and sub-dialogs, the standard layout of the dialogs before the first one with a
// button, and the exit confirmation.
#include "model/Installer.h"
#include "model/dialogs/AttributeReading.h"
#include "support/strings/CString.h"
#include "support/strings/TextSplitting.h"

namespace {

// Appends a deep copy of the dialog; exhausted memory loses it.
void appendCopy(GrowableArray<DialogDesc>& dialogs, const DialogDesc& dialog) {
    int32_t count = dialogs.count();
    if (!dialogs.setCount(count + 1)) return;
    if (!dialogs[count].assign(dialog)) static_cast<void>(dialogs.setCount(count));
}

// The first and last pages have nowhere to go back to.
bool hasBackButton(const char* dialogName) {
    return !equalsIgnoringCase(dialogName, "Welcome") && !equalsIgnoringCase(dialogName, "Finish") &&
           !equalsIgnoringCase(dialogName, "BadFinish");
}

DialogButtonDesc standardButton(const char* label, int32_t shift, int32_t flags, const char* action, int32_t x,
                                int32_t horizontalAlignment) {
    DialogButtonDesc button;
    button.set(label, "", "", action);
    button.dialogShift = shift;
    button.flags = flags;
    button.style.x = x;
    button.style.y = 50;
    button.style.w = 80;
    button.style.h = 30;
    button.style.horizontalAlignment = horizontalAlignment;
    button.style.verticalAlignment = kAlignBottom;
    return button;
}

// A description that names no buttons still gets a usable wizard: a line above the bottom
// edge and the Next, Cancel and Back buttons under it.
void giveStandardLayout(DialogDesc& dialog) {
    dialog.width = 500;
    dialog.height = 390;
    DialogControlDesc line;
    line.type = kControlHLine;
    static_cast<void>(line.set("", "", "", ""));
    line.style.x = 1;
    line.style.y = 70;
    line.style.w = -1;
    line.style.h = 1;
    line.style.horizontalAlignment = kAlignLeft;
    line.style.verticalAlignment = kAlignBottom;
    // Exhausted memory loses an element of the layout.
    static_cast<void>(dialog.controls.append(line));
    static_cast<void>(dialog.buttons.append(
        standardButton("&Next", 1, DialogButtonDesc::kNavigates, "", 100, kAlignRight)));
    static_cast<void>(dialog.buttons.append(
        standardButton("&Cancel", 0, DialogButtonDesc::kHasAction, "Cancel", 20, kAlignLeft)));
    if (hasBackButton(dialog.name)) {
        static_cast<void>(dialog.buttons.append(
            standardButton("&Back", -1, DialogButtonDesc::kNavigates, "", 190, kAlignRight)));
    }
}

}  // namespace

int32_t Installer::readDialogs(bool uninstallation) {
    int32_t list = description_.FindTag(uninstallation ? "UninstallDialogs" : "Dialogs", -1);
    if (list < 0) return -1;
    GrowableArray<int32_t> children;
    static_cast<void>(description_.GetChildren(list, children));
    int32_t result = 0;
    // Never reset: once a dialog has a button, no later dialog gets the standard layout.
    int32_t buttons = 0;
    for (int32_t i = 0; i < children.count() && result == 0; ++i) {
        DialogDesc dialog;
        buttons += readDialogElement(dialog, children[i]);
        if ((dialog.specialFlags & kSpecialHasSubDialogs) != 0) {
            int32_t subButtons = readSubDialogs(dialog);
            if (subButtons < 0) {
                result = subButtons;
            } else {
                buttons += subButtons;
            }
        }
        if (buttons == 0) giveStandardLayout(dialog);
        appendCopy(dialogs_, dialog);
    }

    int32_t exitConfirmation = description_.FindTag("ExitConfirmation", -1);
    if (exitConfirmation >= 0) {
        hasExitConfirmation_ = 1;
        exitConfirmationDialog_.tagIndex = exitConfirmation;
        static_cast<void>(readControl(exitConfirmationDialog_));
        static_cast<void>(readButton(exitConfirmationDialog_));
    }
    return result;
}

int32_t Installer::readDialogElement(DialogDesc& dialog, int32_t tag) {
    readDialogAttributes(dialog, tag);
    // Exhausted memory loses retained names.
    static_cast<void>(splitString(description_.GetAttribute(tag, "Retain"), ';', dialog.retainList, 0));
    static_cast<void>(readField(dialog));
    static_cast<void>(readControl(dialog));
    int32_t buttons = readButton(dialog);
    static_cast<void>(readTrigger(dialog));
    return buttons;
}

void Installer::readDialogAttributes(DialogDesc& dialog, int32_t tag) {
    const PXMLTag* element = description_.GetTag(tag);
    if (element == nullptr) {
        static_cast<void>(dialog.assign(DialogDesc()));
        return;
    }
    auto attribute = [this, tag](const char* name) { return description_.GetAttribute(tag, name); };
    GrowableArray<String> unknown;
    int32_t flags = specialFlagsOf(attribute("Special"), &unknown);
    for (const String& item : unknown) {
        if (debugLog_ != nullptr)
            debugLog_->Printf("WARNING: Unknown dialog special attribute encontered: %s", item.c_str());
    }
    if (uiConfiguration_.dialogsStyle == UIConfiguration::kFrameless) flags |= kSpecialNoCaption;
    DialogDesc made(element->name, tag, readNumberAttribute(description_, tag, "w", DialogDesc::kDefaultWidth),
                    readNumberAttribute(description_, tag, "h", DialogDesc::kDefaultHeight),
                    theme_.parseColour(attribute("BkgColour"), nullptr),
                    theme_.parseColour(attribute("FgColour"), nullptr), flags, attribute("Condition"),
                    attribute("AutoCondition"), attribute("InstallerAlias"));
    // A dialog without elements allocates nothing to copy.
    static_cast<void>(dialog.assign(made));
}

int32_t Installer::readSubDialogs(DialogDesc& dialog) {
    if ((dialog.specialFlags & kSpecialHasSubDialogs) == 0) return -1;
    int32_t tasks = readTaskList(dialog);
    if (tasks != 0) return tasks;
    int32_t list = -1;
    // FindChild of -1 would search the top-level elements.
    if (description_.GetTag(dialog.tagIndex) != nullptr)
        list = description_.FindChild(dialog.tagIndex, "SubDialogs", -1);
    if (list < 0) {
        if (debugLog_ != nullptr)
            debugLog_->Printf("ERROR: Could NOT find <SubDialogs> tag! (parent: %s)", dialog.name.c_str());
        return -1;
    }
    GrowableArray<int32_t> children;
    static_cast<void>(description_.GetChildren(list, children));
    int32_t buttons = 0;
    for (const DialogTaskDesc& task : dialog.tasks) {
        int32_t found = -1;
        for (int32_t child : children) {
            if (equalsIgnoringCase(description_.GetTag(child)->name, task.name)) {
                found = child;
                break;
            }
        }
        if (found < 0) continue;
        DialogDesc sub;
        buttons += readDialogElement(sub, found);
        appendCopy(dialog.subDialogs, sub);
    }
    return buttons;
}
