// The start-up of an unattended installation as the size of its description grows: from opening
// the payload to the end of the walk over its dialogs, with the real back end and the console
// front end, for descriptions of many values and of many dialogs, and for an answer file of many
// variables (with the peak memory it takes). The time per element must not grow with the count.
// The payload is made here in the overlay layout: the 72-byte header, the installer-file chain
// with install.xml as its one zlib stream, and no product files.
//
//     startup_bench [count ...]     (default 1000 10000 100000)
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "bench/common/PayloadChain.h"
#include "host/PathMapping.h"
#include "operations/windows/Wini.h"
#include "payload/LittleEndian.h"
#include "payload/OverlayFormat.h"
#include "support/errors/ErrorChain.h"
#include "textui/ConsoleUI.h"

namespace {

namespace Format = OverlayFormat;
using bench::Clock;

enum class Grows { Values, Dialogs };

// Each value is a path under another value, as descriptions build their paths.
std::string description(Grows grows, int count) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OstraGroupInstallation>\n"
                      "  <ProductDesc><Fullname>Start-up</Fullname><MajorVersion>1</MajorVersion>"
                      "<MinorVersion>0</MinorVersion></ProductDesc>\n  <DefValues>\n"
                      "    <Value Name=\"INSTALL_DIR\" DataType=\"value\">C:\\Program Files\\Start-up</Value>\n";
    const int values = grows == Grows::Values ? count : 10;
    for (int i = 0; i < values; ++i) {
        xml += "    <Value Name=\"VALUE_" + std::to_string(i) + "\" DataType=\"value\">$INSTALL_DIR\\module" +
               std::to_string(i) + "</Value>\n";
    }
    xml += "  </DefValues>\n  <Dialogs>\n";
    const int dialogs = grows == Grows::Dialogs ? count : 10;
    for (int i = 0; i < dialogs; ++i) {
        xml += "    <Page" + std::to_string(i) + "><Text x=\"10\" y=\"10\" w=\"400\" h=\"20\">Page " +
               std::to_string(i) +
               " of the installation</Text><Field Type=\"EditBox\" x=\"10\" y=\"40\" w=\"300\">VALUE_" +
               std::to_string(i % values) + "</Field></Page" + std::to_string(i) + ">\n";
    }
    xml += "    <Finish Special=\"Finish\"/>\n  </Dialogs>\n</OstraGroupInstallation>\n";
    return xml;
}

// An answer file as a run with -configFile reads it: a DefValues document of count values of
// about 85 bytes each.
std::string answerFile(int count) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DefValues>\n";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        xml += "  <Value Name=\"ANSWER_" + n + "\" DataType=\"value\">C:\\Program Files\\Start-up\\part " + n +
               "</Value>\n";
    }
    return xml + "</DefValues>\n";
}

// The largest resident size the process has had, in bytes.
double peakBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) * 1024.0;
    }
    return 0.0;
}

std::vector<uint8_t> payload(const std::string& xml) {
    uLongf length = compressBound(static_cast<uLong>(xml.size()));
    std::vector<uint8_t> stream(length);
    if (compress2(stream.data(), &length, reinterpret_cast<const Bytef*>(xml.data()), static_cast<uLong>(xml.size()),
                  6) != Z_OK) {
        bench::fail("compress2 failed");
    }
    stream.resize(length);
    std::vector<uint8_t> installer;
    bench::appendFileHeader(installer, "install.xml", xml.size(), stream.size());
    installer.insert(installer.end(), stream.begin(), stream.end());
    bench::appendEndHeader(installer);

    std::vector<uint8_t> bytes(Format::kHeaderSize, 0);
    for (int i = 0; i < 3; ++i) encodeU32(&bytes[Format::kControlField + 4 * i], Format::kControlValues[i]);
    encodeU32(&bytes[Format::kFlagsField], Format::kSizesPresentFlag);
    encodeU32(&bytes[Format::kExpandedInstallerSizeField], static_cast<uint32_t>(xml.size()));
    encodeU32(&bytes[Format::kInstallerSizeField], static_cast<uint32_t>(installer.size()));
    encodeU32(&bytes[Format::kInstallerCountField], 1);
    bytes.insert(bytes.end(), installer.begin(), installer.end());
    return bytes;
}

// The console front end of an unattended run, without its closing line on every round.
class SilentConsole : public ConsoleUI {
public:
    SilentConsole() : ConsoleUI(0, 0, 1) {}
    void endDialogs() override {}
};

void fail(const char* what, const ErrorChain* error) {
    bench::fail("%s: %s", what, error != nullptr ? error->message : "failed");
}

// One whole start-up: the engine made, the payload opened and loaded, the model read, every
// variable given its value, every dialog walked.
double startUp(const std::string& path, int expectedDialogs, const std::string& answers = std::string()) {
    Clock::time_point start = Clock::now();
    Wini engine(0, 0, 0);
    SilentConsole console;
    console.setInstaller(&engine);
    if (!answers.empty()) engine.setConfigFilePath(answers.c_str());
    if (console.selectInputProvider(answers.empty() ? "autoInstall" : answers.c_str()) != 0)
        bench::fail("no unattended provider");
    ScopedErrorChain error;
    engine.init(error.out(), path.c_str(), 0, 0);
    if (error) fail("init", error.get());
    engine.loadPayload(error.out());
    if (error) fail("loadPayload", error.get());
    engine.initEmbeddedInstallations(error.out());
    if (error) fail("initEmbeddedInstallations", error.get());
    if (int32_t result = engine.initializeAndStartUI(&console); result != 0)
        bench::fail("the start-up ended with %d", result);
    const double seconds = bench::secondsSince(start);
    if (engine.GetDialogCount() != expectedDialogs + 1 || engine.IsFinished() == 0 || engine.HasErrors() != 0)
        bench::fail("the walk did not reach its Finish page");
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {1000, 10000, 100000};

    const std::string scratch = bench::scratchPath("startup");
    std::filesystem::create_directories(scratch + "/machine");
    host::setMachineRoot(scratch + "/machine");

    // First, in growing order: the peak of each row is then the process's peak so far.
    std::printf("Start-up of an unattended installation with an answer file (-configFile)\n(1 round each)\n\n");
    std::printf("%10s %12s %16s %12s %16s\n", "variables", "seconds", "per variable", "peak MB", "per variable");
    {
        const std::string path = scratch + "/payload.bin";
        const std::vector<uint8_t> bytes = payload(description(Grows::Values, 10));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        std::vector<int> growing = counts;
        std::sort(growing.begin(), growing.end());
        const double baseline = peakBytes();
        for (int count : growing) {
            const std::string answers = scratch + "/answers.xml";
            std::ofstream(answers, std::ios::binary) << answerFile(count);
            const double seconds = startUp(path, 10, answers);
            const double peak = peakBytes() - baseline;
            std::printf("%10d %12.3f %13.2f us %12.1f %13.0f B\n", count, seconds, seconds * 1e6 / count, peak / 1e6,
                        peak / count);
            std::fflush(stdout);
        }
    }

    std::printf("\nStart-up of an unattended installation, from the payload to the end of its dialogs\n");
    std::printf("(best of 3 rounds; 1 round from 100,000 elements)\n\n");
    std::printf("%10s  %-8s %12s %16s\n", "elements", "grows", "seconds", "per element");
    for (int count : counts) {
        for (Grows grows : {Grows::Values, Grows::Dialogs}) {
            const std::string path = scratch + "/payload.bin";
            const std::vector<uint8_t> bytes = payload(description(grows, count));
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
            const int dialogs = grows == Grows::Dialogs ? count : 10;
            std::vector<double> times;
            const int rounds = count >= 100000 ? 1 : 3;
            for (int round = 0; round < rounds; ++round) times.push_back(startUp(path, dialogs));
            const double seconds = bench::best(times);
            std::printf("%10d  %-8s %12.3f %13.2f us\n", count, grows == Grows::Values ? "values" : "dialogs", seconds,
                        seconds * 1e6 / count);
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(scratch);
    return 0;
}
