/*
 * Runs the installer's initialisation through a replaceable function pointer and hands its outcome
 * to the GUI thread. The error chain, or none for success, is first stored in the procedure; only
 * then is an event with the procedure's number queued, so whoever receives it finds the result in
 * place. A missing run context takes the same path as an error.
 */
#include "gui/FullInstallerInitializationProcedure.h"

#include <wx/app.h>
#include <wx/event.h>

#include "launcher/MainProcedures.h"
#include "support/errors/ErrorChain.h"

namespace {

FullInstallerInitializationProcedure::Initialization initialization = fullInstallerInitialization;

}  // namespace

FullInstallerInitializationProcedure::FullInstallerInitializationProcedure(InstallerRunContext* context,
                                                                           PFileConsole* console, long number)
    : context_(context), console_(console), number_(number) {}

FullInstallerInitializationProcedure::~FullInstallerInitializationProcedure() { ErrorChain::release(&result_); }

void FullInstallerInitializationProcedure::run(void*) {
    ErrorChain* error = nullptr;
    if (context_ != nullptr) {
        initialization(&error, *context_);
    } else {
        makeError(&error, "FullInstallerInitializationProcedure", -1, "The installer has no run context.");
    }
    finish(&error);
}

const char* FullInstallerInitializationProcedure::getName() { return "FullInstallerInitializationProcedure"; }

void FullInstallerInitializationProcedure::finish(ErrorChain** error) {
    // Releasing the earlier result first lets finish be called again without leaking it. The
    // caller's handle is then cleared, so the chain has one owner, which the destructor releases.
    ErrorChain::release(&result_);
    result_ = *error;
    *error = nullptr;
    wxCommandEvent done(wxEVT_TEXT, kInitializationDoneId);
    done.SetExtraLong(number_);
    // A copy goes into the application's queue, which wakes the GUI thread; after this the
    // procedure may be read there at any moment, so nothing of it is touched any more.
    if (wxTheApp != nullptr) wxQueueEvent(wxTheApp, done.Clone());
}

#ifdef OSTRA_TEST_HOOKS
FullInstallerInitializationProcedure::Initialization FullInstallerInitializationProcedure::replaceInitialization(
    Initialization replacement) {
    Initialization replaced = initialization;
    // Null puts the real initialisation back.
    initialization = replacement != nullptr ? replacement : fullInstallerInitialization;
    return replaced;
}
#endif
