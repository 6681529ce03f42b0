/*
 * Sets a named event that is already there and closes it again; when the open fails, for whatever
 * reason, nothing is reported.
 */
#include "launcher/UninstallerEvents.h"

#include "host/Event.h"

namespace {

void setExistingEvent(const char* name) {
    host::NamedEvent event;
    if (!event.open(name, host::NamedEventOpen::OpenExisting).ok()) return;
    event.set();
    event.close();
}

}  // namespace

void signalUninstallerStart() {
    setExistingEvent(kUninstallerStartEvent);
}

void signalUninstallerEnd() {
    setExistingEvent(kUninstallerEndEvent);
}
