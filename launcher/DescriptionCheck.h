// The check mode of the executable, which the packer runs before it makes a setup, so that a
// description is read by the installer's own code and not by a second copy of its rules:
//
//   ostra-installer -checkDescription=<install.xml> [-checkTexts=<file>]
//
// The description is parsed as an installation parses it; the texts file holds texts to read as
// the installer reads them, each a kind byte ('C' a condition, 'E' an expanded text) and the text,
// ended by a zero byte. Standard output gets a line for the description ("description ok", or
// "description fault" and the parser's message) and one for each text, in their order ("ok", or
// "fault", the byte of the text at fault and the reason, separated by tabs).
#pragma once

#include <cstdint>

class ParamList;

// Whether the command line asks for the check.
bool wantsDescriptionCheck(const ParamList& arguments);

// 0 when the description and every text read without fault, 1 when a line names a fault, 2
// (with a line on standard error) when a file cannot be read.
int32_t checkDescriptionMain(const ParamList& arguments);
