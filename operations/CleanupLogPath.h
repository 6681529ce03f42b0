// Where the shared cleanup log of the maker's installations lies: in the maker's folder under
// the common program files folder, as
// "C:\Program Files\Common Files\OstraGroup\ostra_installs_cleanup.log".
#pragma once

#include "support/strings/String.h"

// CleanupLog::getLogPath. The common program files folder is asked for with creation of a
// missing folder; when that fails it is asked once more, and when only the second query
// answers, the maker's folder is "Ostra Group" (with a blank). The maker's folder itself is
// not made. The empty text when both queries fail: the log then has no path, and reading and
// writing it fail.
String getCleanupLogPath();
