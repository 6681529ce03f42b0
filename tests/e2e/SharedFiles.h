// What every end-to-end test process of one build makes alike, made once for all of them: the
// installer stripped of its debugging sections and the packed setups. CTest runs each test in a
// process of its own, and each made the same 40 MB files again; now they lie below the build
// directory (OSTRA_TEST_BINARY_DIR), in a folder named by the built installer, the packer and
// the time they were built, each file named by a hash of all it is made of (the packer's JSON
// and the files it names, their sizes and times), so that a rebuilt installer or packer, or a
// changed input, gives new files and never an old one. A file is made under a lock, which the
// system lets go when its holder ends however it ends, and written under a temporary name that
// is renamed when whole, so the processes that run at once never see a part of one. A test
// program run without the build directory (by hand) makes its own, as before, in a temporary
// folder that goes with the program.
#pragma once

#include <string>

namespace e2e {

// The folder of the shared files, made when missing, with the folders of other builds of the
// installer and packer removed; its path is the same for the whole test program.
const std::string& sharedFolder();

// What identifies a file's contents without reading them all: its size and time of change, and
// for a file of at most a mebibyte the hash of its bytes; "missing" when there is none.
std::string fileIdentity(const std::string& path);

// The hash of a text, as 16 hex digits.
std::string textHash(const std::string& text);

// The shared file of that name, made by the shell command (which writes it at "$1", under a
// name of its own that it renames, or through a program that does) when no process has made it
// yet; false with the command's output when it failed.
bool sharedFile(const std::string& name, const std::string& command, std::string& path, std::string& message);

// A shared file of the text, named by the name and the text's hash; "" when it cannot be written.
std::string sharedText(const std::string& name, const std::string& text);

// The setup packed by the packer of the JSON description, shared: made once for all the
// processes that pack the same description of the same files. False with the packer's message.
bool sharedPack(const std::string& json, std::string& path, std::string& message);

}  // namespace e2e
