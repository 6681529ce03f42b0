// The splash screen that a graphical front end shows while the installation starts: an image of
// the payload named by Installation/SplashScreen, with its width and height.
#include "model/Installer.h"
#include "model/InstallerUI.h"
#include "model/product/DescriptionPaths.h"
#include "payload/PayloadData.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/NumberText.h"

using namespace description_paths;

// Does nothing without the element or a graphical ui. Later failures are only logged, so a bad
// splash screen does not hold up the caller.
void Installer::readSplashScreen(InstallerUI* ui) {
    int32_t splash = findElement(description_, kSplashScreen);
    if (splash < 0 || ui == nullptr || ui->isGraphical() == 0) return;
    const char* alias = elementText(description_, splash);
    // An element without text still goes through the lookup, and the warning below has a printable
    // alias.
    if (alias == nullptr) alias = "";

    PayloadData image;
    ScopedErrorChain error;
    GetAliasData(error.out(), alias, &image);
    if (error || image.size < 1) {
        if (debugLog_ != nullptr)
            debugLog_->Printf("WARNING: SplashScreen specified but splash image data was not found or is empty: "
                              "alias=%s, size=%lld",
                              alias, static_cast<long long>(image.size));
    } else {
        int32_t width = parseIntAtoi(description_.GetAttribute(splash, "width"));
        int32_t height = parseIntAtoi(description_.GetAttribute(splash, "height"));
        // Both dimensions must be at least 1: a width of 640 with a height of 0 shows nothing.
        if (width < 1 || height < 1) {
            if (debugLog_ != nullptr) debugLog_->Printf("WARNING: SplashScreen dimensions are invalid or not specified.");
        } else {
            ui->showSplashScreen(&image, width, height);
        }
    }
    // This method owns the buffer that GetAliasData filled and frees it on success and failure
    // alike, so showSplashScreen can count on it only during its call.
    heapFree(image.buffer);
}
