/*
 * Looks up Special flags and makes deep copies of dialogs. A copy builds new arrays and texts in
 * locals first, element by element through copyElement, and replaces the dialog's content only
 * once every one of those steps has succeeded. Sub-dialogs are copied by the same assign, called
 * recursively. The copy constructor and operator= use assign too but can't pass on its result.
 */
#include "model/dialogs/DialogDesc.h"

#include <utility>

#include "model/KeywordTable.h"

namespace {

// "1" is a second spelling of "BadFinish" and gives the same bit.
constexpr Keyword kSpecialItems[] = {
    {"BadFinish", kSpecialBadFinish}, {"1", kSpecialBadFinish},       {"HasSubDialogs", kSpecialHasSubDialogs},
    {"AutoNext", kSpecialAutoNext},   {"Finish", kSpecialFinish},     {"WeakCondition", kSpecialWeakCondition},
    {"Busy", kSpecialBusy},           {"Automated", kSpecialAutomated}, {"NoCaption", kSpecialNoCaption},
};

// The records that own a text or Strings of their own copy through their assign, which tells
// when memory ran out; the others copy as values.
bool copyElement(DialogControlDesc& out, const DialogControlDesc& source) { return out.assign(source); }
// Overload resolution prefers these plain functions to the template below for their own types. An
// element type with an assign that can fail needs one here, or its failure goes unnoticed in the
// template.
bool copyElement(DialogFieldDesc& out, const DialogFieldDesc& source) { return out.assign(source); }
// Recurses into DialogDesc::assign and ends at a dialog whose subDialogs array is empty.
bool copyElement(DialogDesc& out, const DialogDesc& source) { return out.assign(source); }
template <class T>
bool copyElement(T& out, const T& source) {
    out = source;
    return true;
}

// Copies every element of source into out, an array made for the copy, sized to the count.
template <class T>
bool copyElements(GrowableArray<T>& out, const GrowableArray<T>& source) {
    // The elements must exist before the loop, which assigns to them by index.
    if (!out.setCount(source.count(), true)) return false;
    for (int32_t i = 0; i < source.count(); ++i) {
        // Stops at the first failure and leaves out partly filled, so the caller has to discard
        // it.
        if (!copyElement(out[i], source[i])) return false;
    }
    return true;
}

}  // namespace

int32_t specialFlagOf(const char* item) { return KeywordTable(kSpecialItems).codeOf(item, 0); }

int32_t specialFlagsOf(const char* list, GrowableArray<String>* unknown) {
    // "Finish;Busy", for example, gives 8 | 32 = 40.
    return KeywordTable(kSpecialItems).listBits(list, ';', unknown);
}

DialogDesc::DialogDesc(const char* newName, int32_t newTagIndex, int32_t newWidth, int32_t newHeight,
                       uint32_t newBackgroundColour, uint32_t newForegroundColour, int32_t newSpecialFlags,
                       const char* newCondition, const char* newAutoCondition, const char* newInstallerAlias)
    : tagIndex(newTagIndex),
      width(newWidth),
      height(newHeight),
      backgroundColour(newBackgroundColour),
      foregroundColour(newForegroundColour),
      specialFlags(newSpecialFlags),
      autoCondition(newAutoCondition),
      installerAlias(newInstallerAlias) {
    set(newName, newCondition);
}

// When memory runs out, assign changes nothing, so the new dialog keeps its member defaults: tag
// index -1, 760 x 520 and empty arrays.
DialogDesc::DialogDesc(const DialogDesc& other) { assign(other); }

DialogDesc& DialogDesc::operator=(const DialogDesc& other) {
    // A failed copy leaves the old content in place with no sign to the caller; code that must
    // know calls assign.
    assign(other);
    return *this;
}

bool DialogDesc::set(const char* newName, const char* newCondition) {
    BoundedText<kNameSize> madeName;
    BoundedText<kConditionSize> madeCondition;
    bool made = madeName.assign(newName);
    made = madeCondition.assign(newCondition) && made;
    name = std::move(madeName);
    condition = std::move(madeCondition);
    return made;
}

bool DialogDesc::assign(const DialogDesc& source) {
    // Dropping this dialog's elements first would lose them when it is its own source.
    if (this == &source) return true;

    // These arrays are locals so that an early return just drops them and leaves this dialog as it
    // was.
    GrowableArray<DialogFieldDesc> newFields(kElementStep);
    GrowableArray<DialogControlDesc> newControls(kElementStep);
    GrowableArray<DialogButtonDesc> newButtons(kElementStep);
    GrowableArray<DialogTaskDesc> newTasks(kElementStep);
    GrowableArray<DialogDesc> newSubDialogs(kElementStep);
    GrowableArray<DialogTriggerDesc> newTriggers(kElementStep);
    GrowableArray<String> newRetainList(kRetainStep);
    if (!copyElements(newFields, source.fields) || !copyElements(newControls, source.controls) ||
        !copyElements(newButtons, source.buttons) || !copyElements(newTasks, source.tasks) ||
        !copyElements(newSubDialogs, source.subDialogs) || !copyElements(newTriggers, source.triggers) ||
        !copyElements(newRetainList, source.retainList)) {
        return false;
    }
    BoundedText<kNameSize> newName;
    BoundedText<kConditionSize> newCondition;
    // The last step that can return false. It has to stay ahead of the first member written, or a
    // failure would leave a mix of two dialogs.
    if (!newName.assign(source.name) || !newCondition.assign(source.condition)) return false;

    // Nothing below allocates. The source may be one of this dialog's sub-dialogs, which the
    // moves at the end destroy: it is read in full before them.
    tagIndex = source.tagIndex;
    width = source.width;
    height = source.height;
    backgroundColour = source.backgroundColour;
    foregroundColour = source.foregroundColour;
    specialFlags = source.specialFlags;
    // Shared, not cloned: both dialogs refer to the same condition object afterwards.
    conditionObject = source.conditionObject;
    autoCondition = source.autoCondition;
    installerAlias = source.installerAlias;
    // Moved from the local copies, not from source, which stays unmodified.
    name = std::move(newName);
    condition = std::move(newCondition);

    fields = std::move(newFields);
    controls = std::move(newControls);
    buttons = std::move(newButtons);
    tasks = std::move(newTasks);
    subDialogs = std::move(newSubDialogs);
    triggers = std::move(newTriggers);
    retainList = std::move(newRetainList);
    return true;
}
