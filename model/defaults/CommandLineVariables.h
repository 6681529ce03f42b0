// The arguments that set variables: -VARIABLE_<name>=<value> sets the variable <name>.
#pragma once

// The variable that the argument of that name sets: the name after "VARIABLE_" (the prefix in
// any case); null for any other argument, and for the prefix alone.
const char* variableOfArgument(const char* argumentName);
