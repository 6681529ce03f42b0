// The installer's options: the record that the start of a run fills from the command line and
// from the static override block, the debug level with its debug log, and the usage text.
//
// Every option is one parameter of the argument list, its name compared without regard to
// case. Parameters are applied in order, so of a repeated option the last one counts; the
// "given" flags stay set once an option was seen, even with an empty value.
#pragma once

#include <cstdint>

struct ErrorChain;
class InstallerUI;
class PConsole;
class PFileConsole;
class ParamInfo;
class ParamList;

class CommandLineArguments {
public:
    // Room of the text options; a longer value is cut to kTextSize - 1 bytes.
    static constexpr int32_t kTextSize = 1560;
    // The debug levels: 0 no log; 1 the log and the arguments; 2 adds error sources, the
    // applied overrides and the time of day in the log's name; 3 adds the seconds.
    static constexpr int32_t kMaxDebugLevel = 4;

    // A separate payload file (bin).
    char bin[kTextSize] = "";
    bool binGiven = false;
    // The answer file (configFile).
    char configFile[kTextSize] = "";
    bool configFileGiven = false;
    // The action log to uninstall (log or uninstall).
    char log[kTextSize] = "";
    bool logGiven = false;
    // The product to uninstall (uninstallApp).
    char uninstallApp[kTextSize] = "";
    bool uninstallAppGiven = false;
    // 0..4, settled by initDebug before the other options are read.
    int32_t debug = 0;
    // gui and quiet stay -1 until an option sets them; the run settles them afterwards.
    int32_t gui = -1;
    // The option auto.
    int32_t autoMode = 0;
    int32_t quiet = -1;
    int32_t child = 0;
    int32_t testRun = 0;
    // The help level (help or h): 1 the public options, 2 the extended ones as well.
    int32_t help = 0;
    // The payload's offset in the bin file.
    int32_t binaryOffset = 0;
    int32_t backup = 1;
    int32_t ignoreErrors = 0;

    // Settles debug from the first "debug" parameter (1 without a value) and the environment,
    // and opens the debug log on the console from level 1. A value that is no integer leaves
    // the parameter's level at 1 and is reported with the parameter's 1-based position as its
    // code; the log is opened all the same.
    void initDebug(ErrorChain** error, const ParamList& arguments, PFileConsole& console);
    // The debug level 0..4 from the level of the command line and OSTRA_INSTALLER_DEBUG, with
    // the debug log opened on the console from level 1 and its path (or the failure) printed on
    // the standard output. A log that cannot be made leaves the run without one.
    static int32_t initDebugLog(PFileConsole& console, int32_t level);

    // Applies every parameter; each invalid one adds a record to the chain (its code the
    // 1-based position, the newest record the last invalid parameter). Only when all were valid
    // are the static override block's implications applied as well (CommandLineOverride.h).
    void initArguments(ErrorChain** error, const ParamList& arguments, PConsole& console);
    // What parseArgument says of a parameter.
    static constexpr int32_t kInvalidValue = 0;
    static constexpr int32_t kAccepted = 1;
    static constexpr int32_t kValueTooLong = 2;
    static constexpr int32_t kValueMissing = 3;
    // Applies one parameter: kAccepted, or kInvalidValue when its value is invalid. A text
    // option longer than the record holds is kept cut but refused (kValueTooLong), so that the
    // run never acts on another path or name than the one it was given; one without a value is
    // refused (kValueMissing) and leaves the record as it was. Names the record does
    // not know, debug among them, are accepted and change nothing.
    int32_t parseArgument(const ParamInfo& parameter);

    // Shows the usage text through the front end, with the extended options from level 2.
    static void printUsage(InstallerUI& frontEnd, int32_t level);

private:
    // Applies the static override block's implications for the arguments.
    void applyStaticOverrides(ErrorChain** error, const ParamList& arguments, PConsole& console);
};
