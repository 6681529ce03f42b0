// A dialog of the wizard, or a sub-dialog of one: its look, its Special flags, its conditions
// and the elements it shows. The engine reads the dialogs once from the install description;
// the navigation and both front ends read these records, never the XML.
//
// A dialog owns its elements, its sub-dialogs and its retain list; copies of it share only the
// condition object and the Strings (which are shared copy-on-write).
#pragma once

#include <cstdint>

#include "model/Colour.h"
#include "model/dialogs/DialogButtonDesc.h"
#include "model/dialogs/DialogControlDesc.h"
#include "model/dialogs/DialogFieldDesc.h"
#include "model/dialogs/DialogTaskDesc.h"
#include "model/dialogs/DialogTriggerDesc.h"
#include "model/dialogs/DlgCondition.h"
#include "support/containers/CountedPtr.h"
#include "support/containers/GrowableArray.h"
#include "support/strings/BoundedText.h"
#include "support/strings/String.h"

// Special flags (bits of the Special attribute's items).
constexpr int32_t kSpecialBadFinish = 1;  // "BadFinish" or "1"
constexpr int32_t kSpecialHasSubDialogs = 2;
constexpr int32_t kSpecialAutoNext = 4;
constexpr int32_t kSpecialFinish = 8;
constexpr int32_t kSpecialWeakCondition = 16;
constexpr int32_t kSpecialBusy = 32;
constexpr int32_t kSpecialAutomated = 64;
constexpr int32_t kSpecialNoCaption = 128;

// The bit of one Special item, compared without regard to case; 0 for an item not in the
// table and for null.
int32_t specialFlagOf(const char* item);
// The bits of a Special list (";"-separated, empty items dropped); items not in the table add
// nothing and are appended to unknown when given.
int32_t specialFlagsOf(const char* list, GrowableArray<String>* unknown);

struct DialogDesc {
    static constexpr int32_t kNameSize = 200;
    static constexpr int32_t kConditionSize = 512;
    static constexpr int32_t kDefaultWidth = 760;
    static constexpr int32_t kDefaultHeight = 520;
    // Growth steps of the element arrays and of the retain list.
    static constexpr int32_t kElementStep = 16;
    static constexpr int32_t kRetainStep = 100;

    // 760 x 520, both colours unset, no flags, no condition object, every text and array empty.
    DialogDesc() = default;
    // Fills the scalars and texts (each cut to its size, a null text giving the empty one)
    // and makes the two Strings; the arrays are empty and there is no condition object.
    DialogDesc(const char* name, int32_t tagIndex, int32_t width, int32_t height, uint32_t backgroundColour,
               uint32_t foregroundColour, int32_t specialFlags, const char* condition, const char* autoCondition,
               const char* installerAlias);
    DialogDesc(const DialogDesc& other);
    DialogDesc& operator=(const DialogDesc& other);
    // Takes the other's elements, sub-dialogs and texts over; the other's arrays are left empty.
    // What an array of dialogs does when it grows.
    DialogDesc(DialogDesc&& other) = default;
    DialogDesc& operator=(DialogDesc&& other) = default;
    ~DialogDesc() = default;

    // Copies name and condition, each cut to its size (null gives the empty text); either may be
    // one of this dialog's own. False when memory ran out: a text that found no room is empty.
    bool set(const char* name, const char* condition);

    // Makes this dialog a deep copy of the source: the scalars, the condition object and the
    // two Strings shared, every element and sub-dialog copied into arrays of its own, the retain
    // list's Strings shared. The source may be this dialog or lie inside it (one of its
    // sub-dialogs): everything is copied before anything of the old content goes. False, with
    // this dialog unchanged, when memory runs out.
    bool assign(const DialogDesc& source);

    // The dialog element's tag name ("Welcome", "Finish", or the name of the special operation
    // that entering the dialog runs).
    BoundedText<kNameSize> name;
    // The dialog element's index in the install description; -1 for none.
    int32_t tagIndex = -1;
    int32_t width = kDefaultWidth;
    int32_t height = kDefaultHeight;
    uint32_t backgroundColour = kUnsetColour;
    uint32_t foregroundColour = kUnsetColour;
    int32_t specialFlags = 0;
    // Set only for the dialogs whose special operation decides when they may be left.
    CountedPtr<DlgCondition> conditionObject;
    BoundedText<kConditionSize> condition;
    String autoCondition;
    String installerAlias;
    GrowableArray<DialogFieldDesc> fields{kElementStep};
    GrowableArray<DialogControlDesc> controls{kElementStep};
    GrowableArray<DialogButtonDesc> buttons{kElementStep};
    GrowableArray<DialogTaskDesc> tasks{kElementStep};
    // One level only: a sub-dialog's own array stays empty.
    GrowableArray<DialogDesc> subDialogs{kElementStep};
    GrowableArray<DialogTriggerDesc> triggers{kElementStep};
    // The controls that stay on screen when the dialog is left (the Retain attribute's names).
    GrowableArray<String> retainList{kRetainStep};
};
