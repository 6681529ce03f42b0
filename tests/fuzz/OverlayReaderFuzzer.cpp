// Feeds the overlay reader whole payload files: every input is written to one scratch file
// and read back as the installer would, with every table loaded, every entry taken out by
// index and by alias, and every embedded installation opened as an overlay of its own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/TemporaryFiles.h"
#include "launcher/payload/DecompressManager.h"
#include "launcher/payload/InstallerChecksum.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"

namespace {

std::string g_path;

// Embedded installations may nest; three levels are plenty to reach every path.
constexpr int kMaxDepth = 3;

void takeEverything(DecompressManager& m, const FileTable& table) {
    for (int32_t i = 0; i < table.entries.count(); ++i) {
        ScopedErrorChain error;
        uint8_t* buffer = nullptr;
        int64_t size = 0;
        FileEntry entry;
        m.decompressFile(error.out(), table, i, &size, &buffer, &entry);
        heapFree(buffer);
        buffer = nullptr;
        const char* alias = table.entries[i].header.alias;
        if (m.hasAlias(alias)) {
            uint8_t digest[16];
            m.decompressFileWithDigest(error.out(), alias, &size, &buffer, digest);
            heapFree(buffer);
        }
        m.getFileInfo(error.out(), &entry, alias);
    }
}

void readOverlay(int64_t offset, int depth) {
    DecompressManager m;
    ScopedErrorChain error;
    m.init(error.out(), g_path.c_str(), offset, DecompressManager::kRequestInstallerFiles);
    m.init(error.out(), nullptr, 0, DecompressManager::kRequestProductFiles | DecompressManager::kRequestInstallations);
    takeEverything(m, m.installerFiles());
    takeEverything(m, m.productFiles());

    const InstallationTable& installations = m.installations();
    for (int32_t i = 0; i < installations.entries.count() && depth < kMaxDepth; ++i) {
        const char* alias = installations.entries[i].record.alias;
        if (!m.hasInstallation(alias)) continue;
        const uint8_t* payload = nullptr;
        int64_t size = 0;
        InstallationEntry entry;
        m.extractInstallationFile(error.out(), alias, &payload, &size, &entry);
        if (error) continue;
        // Touch the payload's ends: they must lie inside the blob.
        volatile uint8_t sink = size > 0 ? static_cast<uint8_t>(payload[0] ^ payload[size - 1]) : 0;
        (void)sink;
        readOverlay(offset + m.getHeader().installationsOffset + OverlayFormat::kInstallationsHeaderSize +
                        entry.position,
                    depth + 1);
    }

    // Started over on the same file: the kept entries and the new ones side by side.
    m.reset();
    m.init(error.out(), nullptr, 0, 7);
    takeEverything(m, m.productFiles());
}

void removeScratch() {
    std::remove(g_path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::createTemporaryFile(host::temporaryDirectory() + "ostra-fuzz-", ".bin", g_path).ok()) {
        std::fprintf(stderr, "cannot create a scratch file\n");
        std::exit(1);
    }
    std::atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) std::abort();
    }
    readOverlay(0, 0);
    (void)verifyInstallerChecksum(g_path.c_str());
    return 0;
}
