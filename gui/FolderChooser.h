// The wizard's folder chooser: it browses the machine, not the host's file system. Its tree holds
// the machine's drives and their folders, named as the machine names them ("C:\Program Files"),
// and a box below shows the chosen folder, where one may also type it. A folder typed outside
// the machine is refused with a message that names the drives, and the chooser stays open.
#pragma once

#include <optional>
#include <string>

class wxWindow;

// Shows the chooser over the parent with the message above its tree, opened at the engine path
// start (a folder of the machine; C:\ when it is empty or on no drive), and waits: the drive's
// path of the folder chosen ("D:\Data", "C:\" for a drive), or none when the user cancelled.
std::optional<std::string> chooseMachineFolder(wxWindow* parent, const std::string& message, const std::string& start);

// The caption and the message of the box that refuses a folder outside the machine: why, and the
// drives to choose from.
constexpr const char* kFolderRefusalCaption = "Not a folder of this machine";
std::string folderRefusal(const std::string& reason);
