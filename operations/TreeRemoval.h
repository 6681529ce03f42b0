// Whether a directory's whole tree may be deleted at a description's request.
#pragma once

// False for a text that names no folder, that still holds "[" (a variable nobody knows, left as
// written), for a root of a drive or of the file system, for one of the machine's own folders
// (InstallerFileUtils::isProtectedFolder) and for a folder that holds one of them (the
// machine's known folders, the temporary folder, the home folder): deleting such a tree would
// take other people's files with it.
bool isRemovableTree(const char* directory);
