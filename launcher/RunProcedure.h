// The procedure the front end runs once it is ready: the administrator test, the installer's
// context, then the installation or the uninstallation road, whose failure is logged and shown.
#pragma once

#include <cstdint>

struct InstallerRunContext;

// The code of the road's newest error, 0 when there is none; a negative one is logged and shown
// as an error, a positive one (an orderly stop) is returned silently.
int32_t runInstallerProcedure(InstallerRunContext* context);
