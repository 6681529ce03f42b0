// The description's global settings: Installation/GlobalSettings/<name>, each a condition text.
#include "model/Installer.h"
#include "model/conditions/ConditionApplies.h"
#include "model/product/DescriptionPaths.h"
#include "support/strings/String.h"

using namespace description_paths;

// Empties out before looking anything up, so a missing name, element or text leaves no old value
// behind. Returns the same pointer it was given.
String* Installer::getGlobalSetting(String* out, const char* name) {
    if (out == nullptr) return out;
    out->release();
    if (name == nullptr || *name == '\0') return out;
    String path = concatStrings(kGlobalSettings, name);
    if (path.c_str() == nullptr) return out;
    if (const char* text = textAt(description_, path.c_str())) out->assign(text);
    return out;
}

// An absent setting isn't singled out here: conditionApplies receives the text-less string and
// decides.
bool Installer::globalSettingHolds(const char* name) {
    String setting;
    getGlobalSetting(&setting, name);
    return conditionApplies(*this, setting.c_str());
}
