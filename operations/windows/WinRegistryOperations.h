// The registry read of the install description's "registry_match" values: a string value of
// the subkey that regular expressions pick.
#pragma once

struct ErrorChain;
class String;

class WinRegistryOperations {
public:
    // Enumerates the subkeys of place\keyPath (opened for reading, native view) in order and
    // picks the first whose whole name matches keyPattern (ECMAScript, case matters); when both
    // matchValueName and matchValue are non-empty, the first of the matching subkeys whose
    // string value matchValueName is non-empty and matches matchValue as a whole. A subkey that
    // cannot be opened or lacks that string is passed over. The chosen subkey's string value
    // valueName (an expandable one expanded) goes into result, and error is null.
    //
    // Errors (location "WinRegistryOperations::getWinRegStrMatch"): -1 for an empty place, key
    // path or key pattern; -2 for an unknown place; -3 for a pattern that is not a valid regular
    // expression (or one too complex to match); 2 when no subkey matches; the Windows error
    // when the number of subkeys cannot be asked for; the code of RegistryValue::getString when
    // the value is no string. A key that cannot be opened and a value that cannot be read give
    // the error of the opening or of the read as it is. result changes only on success.
    static void getWinRegStrMatch(ErrorChain** error, String* result, const char* place, const char* keyPath,
                                  const char* keyPattern, const char* valueName, const char* matchValueName,
                                  const char* matchValue);
};
