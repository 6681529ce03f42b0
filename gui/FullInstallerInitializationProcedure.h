// The graphical installation's initialisation worker: the engine's whole initialisation (the
// product files, the embedded installations, the model read) runs on a worker thread while the
// toolkit's event loop keeps the splash screen painted. When it is done the worker queues the
// initialisation-done notification at the application and touches nothing else: the GUI thread
// reads the result only after that notification has reached it, so no lock is needed.
#pragma once

#include <cstdint>

#include "support/tutils/threads/ThreadProcedure.h"

struct ErrorChain;
struct InstallerRunContext;
class PFileConsole;

// The notification's window id; it travels as a text-changed command event (wxEVT_TEXT) and
// carries the number of the procedure that sent it as its extra long.
constexpr int kInitializationDoneId = 4312;

class FullInstallerInitializationProcedure : public TUtils::ThreadProcedure {
public:
    // What the worker runs; fullInstallerInitialization unless a test put another in.
    using Initialization = void (*)(ErrorChain** error, InstallerRunContext& context);

    // The number tells this procedure's notification from one of a procedure it replaced.
    FullInstallerInitializationProcedure(InstallerRunContext* context, PFileConsole* console, long number);
    // Releases the result.
    ~FullInstallerInitializationProcedure() override;
    FullInstallerInitializationProcedure(const FullInstallerInitializationProcedure&) = delete;
    FullInstallerInitializationProcedure& operator=(const FullInstallerInitializationProcedure&) = delete;

    // On the worker: the initialisation, then finish with its error.
    void run(void* data) override;
    const char* getName() override;

    // Keeps the error chain as the result (taking over the handle's reference) and queues the
    // notification at the application. The worker ends with it; the GUI thread calls it instead
    // when the worker could not be started.
    void finish(ErrorChain** error);

    // None for success; read on the GUI thread once the notification has arrived.
    const ErrorChain* result() const { return result_; }
    InstallerRunContext* context() const { return context_; }
    PFileConsole* console() const { return console_; }
    long number() const { return number_; }

#ifdef OSTRA_TEST_HOOKS
    // Replaces what later workers run and returns the one replaced; set it before the worker starts.
    static Initialization replaceInitialization(Initialization initialization);
#endif

private:
    InstallerRunContext* context_;
    PFileConsole* console_;
    long number_;
    ErrorChain* result_ = nullptr;
};
