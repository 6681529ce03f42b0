// A whole installation and uninstallation as a user meets them, timed beside what a user would
// run to put the same files on the disk and take them off again: the packed Release installer
// run unattended into a fresh machine root (with its action log and its backup), `tar -xzf` of
// the same files as a .tar.gz at gzip level 6 into a fresh directory, `cp -r` of the unpacked
// tree; then the installation's uninstall command, and `rm -rf` of the unpacked tree. The sides
// alternate round by round on the same file system; each round starts from nothing (or, for the
// upgrade, from a copy of the earlier installation), and what it leaves is removed, untimed,
// before the next.
//
// Workloads (the products are generated from a fixed seed):
//   W1  files in 300 folders, a few hundred bytes to 4 MB each, about 20 KB on average, packed
//       file by file
//   W2  the same files as one solid archive
//   W3  20 files of 50 MB
//   W4  W1 installed over an earlier installation of it with every file changed, so every file
//       is backed up
//   W5  real files: this machine's own, copied from a fixed list of folders under /usr/lib and
//       /usr/share (see realFiles), packed file by file; skipped, with the reason, on a machine
//       that has none of them
//
//     install_bench [--installer PATH] [--files N] [--rounds N] [--cores N] [--smoke] [--keep]
//                   [W1 W2 W3 W4 W5 ...]
//
// --files sets W1's count of files (default 10,000; the sizes scale with it), --rounds the
// rounds (default 5), --cores pins every timed command of both sides to the first N of the cores
// this run may use (the installer, tar with its gzip, cp, the uninstaller with its child, rm),
// --keep leaves the scratch directory (the packed installer, the product and the last round's
// trees) for a closer look. --smoke runs W1 at 100 files once and checks what
// the installation and the uninstallation left instead of timing them; it is the test run's row
// of this benchmark.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "bench/common/ProductData.h"

namespace fs = std::filesystem;

namespace {

using bench::Clock;
using Random = bench::XorShift;

constexpr const char* kProductName = "Bench Product";
constexpr const char* kInstallDir = "C:\\Program Files\\Bench Product";
constexpr const char* kDescriptionName = "uninstall.xml";
constexpr const char* kTime = "/usr/bin/time";

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string xmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// One file of a product: where it goes under the installation folder and how large it is.
struct ProductFile {
    std::string folder;  // "d03\\s07", with backslashes as the description names it
    std::string name;
    size_t size = 0;
    std::string source;  // the machine's file it is a copy of; empty for a generated one
};

struct Workload {
    std::string name;
    std::string what;
    std::vector<ProductFile> files;
    bool solid = false;
    bool upgrade = false;
};

// Sizes from a few hundred bytes to 4 MB: most files small, a few large, as products are; then
// scaled so that the whole comes to the wanted total.
std::vector<size_t> fileSizes(int count, double total, Random& random) {
    std::vector<double> drawn(static_cast<size_t>(count));
    double sum = 0;
    for (double& size : drawn) {
        const double u = static_cast<double>(random.below(1u << 30)) / static_cast<double>(1u << 30);
        const bool large = random.below(200) == 0;
        const double low = large ? 65536.0 : 300.0;
        const double high = large ? 4e6 : 65536.0;
        size = low * std::pow(high / low, u);
        sum += size;
    }
    std::vector<size_t> sizes;
    for (double size : drawn) sizes.push_back(static_cast<size_t>(std::min(4e6, size * total / sum)));
    return sizes;
}

Workload manyFiles(int count) {
    Workload w;
    Random random{0x9E3779B97F4A7C15ULL};
    const std::vector<size_t> sizes = fileSizes(count, 20000.0 * count, random);
    const int folders = std::max(1, std::min(300, count / 30));
    // A product's sets list a folder's files together.
    for (int i = 0; i < count; ++i) {
        const int folder = static_cast<int>(static_cast<int64_t>(i) * folders / count);
        char path[32];
        std::snprintf(path, sizeof path, "d%02d\\s%02d", folder / 15, folder % 15);
        w.files.push_back({path, "file" + std::to_string(i) + (i % 7 == 0 ? ".exe" : ".dat"), sizes[i], ""});
    }
    w.name = "W1";
    w.what = std::to_string(count) + " files in " + std::to_string(folders) + " folders, packed file by file";
    return w;
}

Workload largeFiles() {
    Workload w;
    w.name = "W3";
    w.what = "20 files of 50 MB, packed file by file";
    for (int i = 0; i < 20; ++i) w.files.push_back({"media", "part" + std::to_string(i) + ".bin", 50000000, ""});
    return w;
}

// The real-files workload: whole folders of this machine's own files, walked in this order (a
// pattern ends in '*': every folder of that name's start, in the order of their names), each in
// the order of its paths, until 10,000 files or 275 MB are taken. A file is left out when it
// cannot stand in a product as it is: empty (an empty entry is never created), not a plain file
// (links, devices), unreadable, larger than 16 MB, with a name the product's paths cannot carry
// (characters other than letters, digits and " +,-._~@=#", a final dot or space), with a path
// longer than 200 characters, or clashing with another one but for the case of its letters. The
// selection is the same on every run of one machine as long as its packages stay as they are.
const char* const kRealFolders[] = {"/usr/lib/git-core", "/usr/share/perl", "/usr/lib/python3*",
                                    "/usr/share/vim",    "/usr/share/locale", "/usr/share/doc"};
constexpr size_t kRealFiles = 10000;
constexpr size_t kRealBytes = 275000000;
constexpr uintmax_t kRealLargest = 16000000;
constexpr size_t kRealLongestPath = 200;

bool carriedName(const std::string& name) {
    if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain && std::strchr(" +,-._~@=#", c) == nullptr) return false;
    }
    return true;
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// The folders the list names on this machine, in its order.
std::vector<fs::path> realFolders() {
    std::vector<fs::path> folders;
    for (const std::string pattern : kRealFolders) {
        if (pattern.back() != '*') {
            if (fs::is_directory(pattern)) folders.emplace_back(pattern);
            continue;
        }
        const fs::path parent = fs::path(pattern).parent_path();
        const std::string start = fs::path(pattern).filename().string();
        std::vector<fs::path> found;
        std::error_code error;
        for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (name.compare(0, start.size() - 1, start, 0, start.size() - 1) == 0 && it->is_directory())
                found.push_back(it->path());
        }
        std::sort(found.begin(), found.end());
        folders.insert(folders.end(), found.begin(), found.end());
    }
    return folders;
}

// Empty when the machine has none of the folders, or nothing in them that can be taken.
Workload realFiles() {
    Workload w;
    w.name = "W5";
    // Every folder and file taken, by its path in lower case: its spelling; and the files alone.
    std::map<std::string, std::string> spelling;
    std::set<std::string> files;
    size_t bytes = 0;
    std::vector<fs::path> taken;
    for (const fs::path& root : realFolders()) {
        std::vector<fs::path> paths;
        std::error_code error;
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            if (it->is_regular_file() && !it->is_symlink()) paths.push_back(it->path());
        }
        std::sort(paths.begin(), paths.end());
        bool took = false;
        for (const fs::path& path : paths) {
            if (w.files.size() == kRealFiles || bytes >= kRealBytes) break;
            std::error_code sizeError;
            const uintmax_t size = fs::file_size(path, sizeError);
            if (sizeError || size == 0 || size > kRealLargest) continue;
            // The product's folder: the machine's path below /usr, with backslashes.
            const fs::path below = path.lexically_relative("/usr");
            if (below.string().size() > kRealLongestPath || !carriedName(below.filename().string())) continue;
            std::vector<std::string> folders;  // every folder of the path, from the top
            bool carried = true;
            for (const fs::path& part : below.parent_path()) {
                carried = carried && carriedName(part.string());
                folders.push_back((folders.empty() ? "" : folders.back() + "\\") + part.string());
            }
            if (!carried || folders.empty()) continue;
            const std::string file = folders.back() + "\\" + below.filename().string();
            bool clash = spelling.count(lowered(file)) != 0;
            for (const std::string& folder : folders) {
                const auto spelled = spelling.find(lowered(folder));
                clash = clash || files.count(lowered(folder)) != 0 ||
                        (spelled != spelling.end() && spelled->second != folder);
            }
            if (clash || std::ifstream(path, std::ios::binary).peek() == std::char_traits<char>::eof()) continue;
            for (const std::string& folder : folders) spelling.emplace(lowered(folder), folder);
            spelling.emplace(lowered(file), file);
            files.insert(lowered(file));
            w.files.push_back({folders.back(), below.filename().string(), static_cast<size_t>(size), path.string()});
            bytes += static_cast<size_t>(size);
            took = true;
        }
        if (took) taken.push_back(root);
    }
    std::string from;
    for (const fs::path& root : taken) from += (from.empty() ? "" : ", ") + root.string();
    std::set<std::string> folders;
    for (const ProductFile& file : w.files) folders.insert(file.folder);
    w.what = std::to_string(w.files.size()) + " of this machine's files in " + std::to_string(folders.size()) +
             " folders (from " + from + "), packed file by file";
    return w;
}

fs::path nativeFolder(const fs::path& root, const ProductFile& file) {
    std::string folder = file.folder;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return root / folder;
}

// The install description: every file in a set of its folder, the action log, the backup and the
// description itself in the installation folder, an unattended walk through the copy.
std::string description(const Workload& w) {
    std::string xml = std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<OstraGroupInstallation>
  <ProductDesc><Fullname>)") + kProductName + R"(</Fullname><MajorVersion>1</MajorVersion><MinorVersion>0</MinorVersion></ProductDesc>
  <InstallerControlVariables>
    <InstallError>INSTALL_ERROR</InstallError>
    <UninstallError>UNINSTALL_ERROR</UninstallError>
  </InstallerControlVariables>
  <DefValues>
    <Value Name="INSTALL_DIR" DataType="value">)" + kInstallDir + R"(</Value>
  </DefValues>
  <Installation>
    <Uninstall>
      <InstallLogFile>[INSTALL_DIR]\install.log</InstallLogFile>
      <InstallBackupFile>[INSTALL_DIR]\install.bak</InstallBackupFile>
      <UninstallXmlFile>[INSTALL_DIR]\)" + kDescriptionName + R"(</UninstallXmlFile>
      <UninstallWildcards>
        <Wildcard Dest="[INSTALL_DIR]">install.log</Wildcard>
        <Wildcard Dest="[INSTALL_DIR]">install.bak</Wildcard>
      </UninstallWildcards>
    </Uninstall>
  </Installation>
  <FileSets>
    <FileSet Name="description">
      <FN Dest="[INSTALL_DIR]" Alias="description">)" + kDescriptionName + R"(</FN>
    </FileSet>
)";
    const char* backup = w.upgrade ? " BackupExisting=\"1\"" : "";
    std::string open;
    for (size_t i = 0; i < w.files.size(); ++i) {
        const ProductFile& file = w.files[i];
        if (file.folder != open) {
            if (!open.empty()) xml += "    </FileSet>\n";
            xml += "    <FileSet Name=\"" + xmlText(file.folder) + "\">\n";
            open = file.folder;
        }
        xml += "      <FN Dest=\"[INSTALL_DIR]\\" + xmlText(file.folder) + "\" Alias=\"f" + std::to_string(i) + "\"" +
               backup + ">" + xmlText(file.name) + "</FN>\n";
    }
    if (!open.empty()) xml += "    </FileSet>\n";
    xml += R"(  </FileSets>
  <Dialogs>
    <CopyProgress/>
    <Finish Special="Finish"/>
  </Dialogs>
  <UninstallDialogs>
    <CopyProgress/>
    <Finish Special="Finish"/>
  </UninstallDialogs>
</OstraGroupInstallation>
)";
    return xml;
}

void writeFile(const fs::path& path, const void* bytes, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    if (!out) bench::fail("cannot write %s", path.c_str());
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The product's tree as the installation leaves it (without the log and the backup), its
// contents copied from the machine's files or drawn from the seed: an upgrade's earlier version
// has other bytes in every file.
void writeProduct(const Workload& w, const fs::path& root, uint64_t seed) {
    Random random{seed};
    std::vector<uint8_t> bytes;
    for (const ProductFile& file : w.files) {
        const fs::path folder = nativeFolder(root, file);
        fs::create_directories(folder);
        if (!file.source.empty()) {
            std::error_code error;
            if (!fs::copy_file(file.source, folder / file.name, error))
                bench::fail("cannot copy %s: %s", file.source.c_str(), error.message().c_str());
            continue;
        }
        bytes.clear();
        bench::appendMixed(bytes, file.size, random);
        writeFile(folder / file.name, bytes.data(), bytes.size());
    }
    const std::string xml = description(w);
    writeFile(root / kDescriptionName, xml.data(), xml.size());
}

int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void mustRun(const std::string& command) {
    if (shell(command) != 0) bench::fail("failed: %s", command.c_str());
}

// Packs the product behind the installer, with the checksum trailer a download carries.
void pack(const Workload& w, const fs::path& product, const std::string& installer, const fs::path& out,
          const fs::path& scratch) {
    std::string json = "{\"executable\": " + jsonText(installer) +
                       ", \"trailer\": \"md5sum\", \"level\": 6,\n \"installer_files\": [{\"alias\": \"install.xml\", "
                       "\"file\": " +
                       jsonText((product / kDescriptionName).string()) +
                       "}],\n \"product_files\": [{\"alias\": \"description\", \"file\": " +
                       jsonText((product / kDescriptionName).string()) + "}";
    for (size_t i = 0; i < w.files.size(); ++i) {
        json += ",\n  {\"alias\": \"f" + std::to_string(i) + "\", \"file\": " +
                jsonText((nativeFolder(product, w.files[i]) / w.files[i].name).string()) + "}";
    }
    json += "]";
    if (w.solid) json += ", \"product_solid\": true";
    json += "}\n";
    const fs::path jsonPath = scratch / ("pack-" + w.name + ".json");
    writeFile(jsonPath, json.data(), json.size());
    mustRun("python3 " + quoted(std::string(OSTRA_SOURCE_DIR) + "/tools/ostra_pack.py") + " " +
            quoted(jsonPath.string()) + " -o " + quoted(out.string()));
    fs::remove(jsonPath);
}

// The time of one command, and the peak resident memory of its process (kilobytes, 0 when the
// system's time program is missing).
struct Timed {
    double seconds = 0;
    long peakKilobytes = 0;
};

Timed timed(const std::string& command, const fs::path& scratch, const char* what) {
    const bool measured = fs::exists(kTime);
    const fs::path memory = scratch / "peak.txt";
    const std::string line =
        measured ? std::string(kTime) + " -f %M -o " + quoted(memory.string()) + " " + command : command;
    Clock::time_point start = Clock::now();
    const int code = shell(line);
    Timed result;
    result.seconds = bench::secondsSince(start);
    if (code != 0) bench::fail("%s ended with %d: %s", what, code, command.c_str());
    if (measured) result.peakKilobytes = std::atol(readFile(memory).c_str());
    return result;
}

// Every file under the root with its bytes, by its path below the root.
std::map<std::string, std::string> treeOf(const fs::path& root) {
    std::map<std::string, std::string> tree;
    if (!fs::exists(root)) return tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string below = fs::relative(entry.path(), root).string();
        tree[below] = entry.is_directory() ? std::string("<dir>") : readFile(entry.path());
    }
    return tree;
}

// The paths of a round, all on the scratch directory's file system.
struct Round {
    fs::path machine;  // the installer's machine root
    fs::path temp;     // its temporary directory
    fs::path unpacked;  // where tar unpacks
    fs::path copied;    // where cp copies
    fs::path installed() const { return machine / "drive_c" / "Program Files" / kProductName; }
};

Round freshRound(const fs::path& scratch) {
    Round r{scratch / "machine", scratch / "tmp", scratch / "unpacked", scratch / "copied"};
    for (const fs::path& p : {r.machine, r.temp, r.unpacked, r.copied}) {
        fs::remove_all(p);
        fs::create_directories(p);
    }
    // The machine's drive has its folder for programs, as every Windows machine has it.
    fs::create_directories(r.installed().parent_path());
    return r;
}

// pin: the command's start that pins it and its children to the run's cores, or nothing.
std::string installCommand(const fs::path& setup, const Round& r, const fs::path& output, const std::string& pin) {
    return pin + "env OSTRA_HOST_ROOT=" + quoted(r.machine.string()) + " TMPDIR=" + quoted(r.temp.string()) + " " +
           quoted(setup.string()) + " -auto -gui=0 >" + quoted(output.string()) + " 2>&1";
}

// The product's uninstall command: the uninstaller of the log hands over to a child that runs
// from a copy of itself in the temporary directory; the removal is done when that copy is gone.
double uninstall(const fs::path& setup, const Round& r, const fs::path& output, const std::string& pin) {
    const std::string command = pin + "env OSTRA_HOST_ROOT=" + quoted(r.machine.string()) + " TMPDIR=" +
                                quoted(r.temp.string()) + " " + quoted(setup.string()) +
                                " " + quoted(std::string("-uninstall=") + kInstallDir + "\\install.log") +
                                " " + quoted(std::string("-uninstallApp=") + kProductName) + " -auto -gui=0 >" +
                                quoted(output.string()) + " 2>&1";
    Clock::time_point start = Clock::now();
    if (const int code = shell(command); code != 0) bench::fail("the uninstaller ended with %d", code);
    const auto childRuns = [&r] {
        for (const fs::directory_entry& entry : fs::directory_iterator(r.temp)) {
            if (entry.path().filename().string().rfind("tarnuninst_", 0) == 0) return true;
        }
        return false;
    };
    while (childRuns()) {
        if (bench::secondsSince(start) > 600) bench::fail("the uninstaller's child did not end in ten minutes");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return bench::secondsSince(start);
}

// The machine's drive as a user sees it, but for the maker's shared cleanup log, which every
// installation updates and which outlives each product.
std::map<std::string, std::string> driveOf(const Round& r) {
    std::map<std::string, std::string> drive = treeOf(r.machine / "drive_c");
    for (auto it = drive.begin(); it != drive.end();) {
        it = it->first.rfind("Program Files/Common Files", 0) == 0 ? drive.erase(it) : std::next(it);
    }
    return drive;
}

struct Sides {
    std::vector<double> installer, tar, cp, uninstaller, rm;
    long peakKilobytes = 0;
};

double median(const std::vector<double>& times) { return bench::median(times); }

void printSide(const char* side, const std::vector<double>& times) {
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("  %-12s %9.3f s   spread %.3f .. %.3f s\n", side, median(times), sorted.front(), sorted.back());
}

struct Options {
    std::string installer = OSTRA_INSTALLER_EXE;
    int files = 10000;
    int rounds = 5;
    int cores = 0;    // 0: not pinned
    std::string pin;  // "taskset -c <the cores> ", or empty
    bool smoke = false;
    bool keep = false;
    std::vector<std::string> workloads;
};

// A workload: the product generated and packed, then the rounds. Smoke: one round, checked.
void runWorkload(Workload w, const Options& options, const fs::path& scratch) {
    const fs::path product = scratch / "product";
    const fs::path earlier = scratch / "earlier";
    const fs::path setup = scratch / "setup";
    const fs::path earlierSetup = scratch / "earlier-setup";
    const fs::path archive = scratch / "product.tar.gz";
    const fs::path template_ = scratch / "template";
    const fs::path output = scratch / "installer-output.txt";
    Clock::time_point made = Clock::now();
    fs::remove_all(product);
    writeProduct(w, product, 0x2545F4914F6CDD1DULL);
    pack(w, product, options.installer, setup, scratch);
    mustRun("tar -cf - -C " + quoted(product.string()) + " . | gzip -6 >" + quoted(archive.string()));
    if (w.upgrade) {
        // The earlier installation, made once and copied for every round; its tree also stands
        // under what tar and cp write over.
        fs::remove_all(earlier);
        writeProduct(w, earlier, 0x5DEECE66DULL);
        pack(w, earlier, options.installer, earlierSetup, scratch);
        Round r = freshRound(scratch);
        (void)timed(installCommand(earlierSetup, r, output, options.pin), scratch, "the earlier installation");
        fs::remove_all(template_);
        fs::rename(r.machine, template_);
        fs::remove(earlierSetup);
    }
    const double stored = static_cast<double>(fs::file_size(setup) - fs::file_size(options.installer)) / 1e6;
    double expanded = 0;
    size_t largest = 0;
    for (const ProductFile& file : w.files) {
        expanded += static_cast<double>(file.size) / 1e6;
        largest = std::max(largest, file.size);
    }
    std::printf("%s: %s%s\n", w.name.c_str(), w.what.c_str(), w.upgrade ? ", over an earlier installation" : "");
    std::printf("  payload %.1f MB stored, %.1f MB expanded (made in %.1f s)\n", stored, expanded,
                bench::secondsSince(made));
    std::fflush(stdout);

    Sides sides;
    const int rounds = options.smoke ? 1 : options.rounds;
    for (int round = 0; round < rounds; ++round) {
        Round r = freshRound(scratch);
        if (w.upgrade) {
            fs::remove_all(r.machine);
            mustRun("cp -a " + quoted(template_.string()) + " " + quoted(r.machine.string()));
            mustRun("cp -a " + quoted(earlier.string() + "/.") + " " + quoted(r.unpacked.string()));
            mustRun("cp -a " + quoted(earlier.string() + "/.") + " " + quoted(r.copied.string()));
        }
        const std::map<std::string, std::string> before = round == 0 ? driveOf(r) : std::map<std::string, std::string>();
        // Whatever the last round left for the disk is written out before anything is timed.
        const auto settle = [&] {
            if (!options.smoke) mustRun("sync");
        };
        settle();
        // Alternating the order keeps a drift of the machine from favouring one side.
        auto installer = [&] {
            Timed t = timed(installCommand(setup, r, output, options.pin), scratch, "the installer");
            sides.installer.push_back(t.seconds);
            sides.peakKilobytes = std::max(sides.peakKilobytes, t.peakKilobytes);
        };
        auto tar = [&] {
            sides.tar.push_back(
                timed(options.pin + "tar -xzf " + quoted(archive.string()) + " -C " + quoted(r.unpacked.string()), scratch, "tar")
                    .seconds);
        };
        auto cp = [&] {
            sides.cp.push_back(timed(options.pin + "cp -r " + quoted(product.string() + "/.") + " " + quoted(r.copied.string()),
                                     scratch, "cp")
                                   .seconds);
        };
        if (round % 2 == 0) {
            installer(), settle(), tar(), settle(), cp();
        } else {
            cp(), settle(), tar(), settle(), installer();
        }
        if (readFile(output).find("Automatic installation was successful!") == std::string::npos)
            bench::fail("the installation did not succeed:\n%s", readFile(output).c_str());
        if (round == 0) {
            // The installation holds the product's files, byte for byte, and its log and backup.
            std::map<std::string, std::string> installed = treeOf(r.installed());
            for (const char* journal : {"install.log", "install.bak"}) {
                if (installed.erase(journal) != 1) bench::fail("the installation has no %s", journal);
            }
            if (installed != treeOf(product)) bench::fail("the installed files are not the product's");
            if (treeOf(r.unpacked) != treeOf(product)) bench::fail("tar did not unpack the product");
        }

        settle();
        const fs::path removed = scratch / "uninstaller-output.txt";
        auto uninstaller = [&] { sides.uninstaller.push_back(uninstall(setup, r, removed, options.pin)); };
        auto rm = [&] {
            sides.rm.push_back(timed(options.pin + "rm -rf " + quoted(r.unpacked.string()), scratch, "rm").seconds);
        };
        if (round % 2 == 0) {
            uninstaller(), settle(), rm();
        } else {
            rm(), settle(), uninstaller();
        }
        if (round == 0) {
            // An installation on a fresh machine goes whole: the drive is as it was before. An
            // upgrade's removal brings the earlier version's files back from the backup.
            if (!w.upgrade && driveOf(r) != before)
                bench::fail("the uninstallation did not leave the drive as it was:\n%s", readFile(removed).c_str());
            if (w.upgrade) {
                std::map<std::string, std::string> restored = treeOf(r.installed());
                std::map<std::string, std::string> earlierFiles = treeOf(earlier);
                restored.erase(kDescriptionName);
                earlierFiles.erase(kDescriptionName);
                if (restored != earlierFiles) bench::fail("the uninstallation did not bring the earlier version back");
            }
        }
    }

    if (options.smoke) {
        std::printf("  checked: every file installed with its action log and backup, and the uninstallation "
                    "left the drive as it was\n");
        return;
    }
    printSide("installer", sides.installer);
    printSide("tar -xzf", sides.tar);
    printSide("cp -r", sides.cp);
    printSide("uninstaller", sides.uninstaller);
    printSide("rm -rf", sides.rm);
    std::printf("  ratio installer/tar %.2f   installer/cp %.2f   uninstaller/rm %.2f   (medians)\n",
                median(sides.installer) / median(sides.tar), median(sides.installer) / median(sides.cp),
                median(sides.uninstaller) / median(sides.rm));
    const double whole = w.solid ? expanded : static_cast<double>(largest) / 1e6;
    if (sides.peakKilobytes > 0) {
        std::printf("  installer peak memory %.1f MB (the largest thing kept whole: %.1f MB, %s)\n",
                    static_cast<double>(sides.peakKilobytes) * 1024 / 1e6, whole,
                    w.solid ? "the expanded archive" : "the largest file");
    } else {
        std::printf("  installer peak memory not measured (%s is missing)\n", kTime);
    }
    std::printf("\n");
    std::fflush(stdout);
}

// The first count of the cores this process may run on ("2,3"), from the list its status gives
// ("2-7" or "0,2-3"); the run ends when there are fewer, or when taskset is missing.
std::string firstCores(int count) {
    std::ifstream status("/proc/self/status");
    std::string line;
    std::string allowed;
    while (std::getline(status, line)) {
        if (line.rfind("Cpus_allowed_list:", 0) == 0) allowed = line.substr(std::strlen("Cpus_allowed_list:"));
    }
    std::vector<int> cores;
    for (size_t at = 0; at < allowed.size();) {
        const size_t comma = std::min(allowed.find(',', at), allowed.size());
        const std::string range = allowed.substr(at, comma - at);
        const size_t dash = range.find('-');
        const int first = std::atoi(range.c_str());
        const int last = dash == std::string::npos ? first : std::atoi(range.c_str() + dash + 1);
        for (int core = first; core <= last; ++core) cores.push_back(core);
        at = comma + 1;
    }
    if (static_cast<int>(cores.size()) < count)
        bench::fail("--cores %d: this run may use %zu cores (%s)", count, cores.size(), allowed.c_str());
    if (shell("taskset -c " + std::to_string(cores.front()) + " true") != 0) bench::fail("--cores needs taskset");
    std::string list;
    for (int i = 0; i < count; ++i) list += (i == 0 ? "" : ",") + std::to_string(cores[static_cast<size_t>(i)]);
    return list;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--installer" && i + 1 < argc)
            o.installer = argv[++i];
        else if (a == "--files" && i + 1 < argc)
            o.files = std::atoi(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc)
            o.rounds = std::atoi(argv[++i]);
        else if (a == "--cores" && i + 1 < argc)
            o.cores = std::atoi(argv[++i]);
        else if (a == "--smoke")
            o.smoke = true;
        else if (a == "--keep")
            o.keep = true;
        else if (a.size() == 2 && a[0] == 'W' && a[1] >= '1' && a[1] <= '5')
            o.workloads.push_back(a);
        else
            bench::fail("usage: %s [--installer PATH] [--files N] [--rounds N] [--cores N] [--smoke] [--keep] "
                        "[W1 W2 W3 W4 W5 ...]",
                        argv[0]);
    }
    if (o.files < 1 || o.rounds < 1 || o.cores < 0) bench::fail("--files, --rounds and --cores need a positive count");
    if (o.cores > 0) o.pin = "taskset -c " + firstCores(o.cores) + " ";
    if (o.smoke) {
        o.files = 100;
        if (o.workloads.empty()) o.workloads = {"W1"};
    }
    if (o.workloads.empty()) o.workloads = {"W1", "W2", "W3", "W4", "W5"};
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    if (!fs::exists(options.installer)) bench::fail("no installer at %s", options.installer.c_str());
    const fs::path scratch = bench::scratchPath("install");
    fs::create_directories(scratch);
    if (!options.smoke) {
        std::printf("A whole installation beside tar -xzf and cp -r of the same files, and its uninstallation beside "
                    "rm -rf, on one file system\n");
        std::printf("(%d rounds alternating between the sides; the median, and the spread from the fastest "
                    "round to the slowest)\n\n",
                    options.rounds);
    }
    if (!options.pin.empty() && !options.smoke) std::printf("every timed command run as: %s...\n\n", options.pin.c_str());
    for (const std::string& name : options.workloads) {
        Workload w = name == "W3" ? largeFiles() : name == "W5" ? realFiles() : manyFiles(options.files);
        if (name == "W5" && w.files.empty()) {
            std::string folders;
            for (const char* folder : kRealFolders) folders += (folders.empty() ? "" : ", ") + std::string(folder);
            std::printf("W5: skipped: this machine has no file to take in the folders it is made from (%s)\n\n",
                        folders.c_str());
            continue;
        }
        w.name = name;
        if (name == "W2") {
            w.solid = true;
            w.what = std::to_string(w.files.size()) + " files as W1, packed as one solid archive";
        } else if (name == "W4") {
            w.upgrade = true;
        }
        runWorkload(w, options, scratch);
    }
    if (options.keep)
        std::printf("kept: %s\n", scratch.c_str());
    else
        fs::remove_all(scratch);
    return 0;
}
