/*
 * Supplies the fallback behaviour that a front end inherits for operations it doesn't override.
 */
#include "model/InstallerUI.h"

#include "support/errors/ErrorChain.h"

InstallerUI::~InstallerUI() = default;

// Empties the chain, so an earlier error isn't read as this call's failure.
void InstallerUI::setExitConfirmationDialog(ErrorChain** error) { ErrorChain::release(error); }
void InstallerUI::returnFromExitConfirmationDialog(ErrorChain** error) { ErrorChain::release(error); }
int32_t InstallerUI::beginProgress() { return -1; }
int32_t InstallerUI::endProgress() { return -1; }
void InstallerUI::showHelp() {}
const char* InstallerUI::getName() { return "Unknown"; }
void InstallerUI::showSplashScreen(const PayloadData*, int32_t, int32_t) {}
