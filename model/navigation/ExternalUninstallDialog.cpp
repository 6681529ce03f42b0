// The "ExternalUninstall" dialog: other products that must be removed before this one is
// installed. At the first entry every ExternalLegacyApplication child that is installed goes
// into the dialog's own condition and its registered uninstaller runs; the dialog then keeps
// the navigation blocked until none of them is still in the list of installed programs. A later
// entry only tests the condition again: the uninstallers ran once.
#include "model/Installer.h"
#include "model/InstallerUI.h"
#include "model/dialogs/ExternalInstallationCondition.h"
#include "model/product/ExternalProducts.h"
#include "support/containers/CountedPtr.h"
#include "support/strings/CString.h"
#include "support/strings/StringBuilder.h"

void Installer::runExternalUninstallDialog(int32_t dialog, int32_t sub, InstallerUI* ui, DialogDesc* record,
                                           bool& controlsDecided) {
    auto blockNavigation = [&]() {
        if (!controlsDecided) ui->showControls(dialog, sub, true);
        controlsDecided = true;
        (void)SetState(kStateCheckFailed);
        ui->updateNavigation(dialog, sub);
    };

    if (!record->conditionObject) {
        auto* condition = new ExternalInstallationCondition();
        record->conditionObject = CountedPtr<DlgCondition>(condition);
        GrowableArray<int32_t> children;
        if (record->tagIndex >= 0) (void)description_.GetChildren(record->tagIndex, children);
        bool blocked = false;
        for (int32_t child : children) {
            const PXMLTag* tag = description_.GetTag(child);
            if (!equalsIgnoringCase(tag->name, "ExternalLegacyApplication")) continue;
            if (tag->text == nullptr || tag->text[0] == '\0') continue;
            const char* applies = description_.GetAttribute(child, "Condition");
            if (applies != nullptr && EvaluateCondition(applies) == 0) continue;

            const external_products::Search search =
                external_products::searchOf(description_.GetAttribute(child, "Details"));
            const int32_t flags = search.flags;
            GrowableArray<String> products;
            if (search.bySubstring) {
                (void)findApplicationsByPublisher(&products, tag->text, description_.GetAttribute(child, "Publisher"),
                                                  flags);
            } else if (hasUninstallEntry(tag->text, flags)) {
                (void)products.append(String(tag->text));
            }
            for (const String& product : products) {
                NameFlagPair entry;
                entry.name = product;
                entry.flags = flags;
                (void)condition->entries.append(entry);
            }
            String arguments;
            if (const char* expression = description_.GetAttribute(child, "Arguments"))
                (void)ExpandToString(expression, &arguments, 0);

            for (const String& product : products) {
                if (!blocked) blockNavigation();
                blocked = true;
                StringBuilder line(128, 0.0f);
                line.append("Uninstalling \"").append(product.c_str()).append("\" ...");
                ui->appendLog(line.c_str(), true);
                (void)runExternalUninstaller(product.c_str(), flags, ui, arguments.c_str());
            }
        }
    }

    if (record->conditionObject->check(this, ui) == 0 && !controlsDecided) blockNavigation();
    controlsDecided = true;
}
