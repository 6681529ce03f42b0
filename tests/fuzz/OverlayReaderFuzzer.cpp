// Feeds the overlay reader whole payload files: every input is written to one scratch file
// and read back as the installer would, with every table loaded, every entry taken out by
// index and by alias, and every embedded installation opened as an overlay of its own. Each
// input is read down both inflation roads, which must give the same answers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BothRoads.h"
#include "host/TemporaryFiles.h"
#include "payload/DecompressManager.h"
#include "payload/InstallerChecksum.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"

namespace {

std::string g_path;
// The size of the input in the scratch file.
int64_t g_size = 0;

// Embedded installations may nest; three levels are plenty to reach every path.
constexpr int kMaxDepth = 3;

// A file's answer: its error, or its size and bytes.
void record(fuzz::Transcript& transcript, const ErrorChain* error, const uint8_t* buffer, int64_t size) {
    transcript.error(error);
    if (error == nullptr) transcript.bytes(buffer, size);
}

void takeEverything(DecompressManager& m, const FileTable& table, fuzz::Transcript& transcript) {
    transcript.number(table.entries.count());
    for (int32_t i = 0; i < table.entries.count(); ++i) {
        ScopedErrorChain error;
        uint8_t* buffer = nullptr;
        int64_t size = 0;
        FileEntry entry;
        m.decompressFile(error.out(), table, i, &size, &buffer, &entry);
        record(transcript, error.get(), buffer, size);
        heapFree(buffer);
        buffer = nullptr;
        const char* alias = table.entries[i].header.alias;
        if (m.hasAlias(alias)) {
            uint8_t digest[16];
            m.decompressFileWithDigest(error.out(), alias, &size, &buffer, digest);
            record(transcript, error.get(), buffer, size);
            heapFree(buffer);
        }
        m.getFileInfo(error.out(), &entry, alias);
    }
}

void readOverlay(int64_t offset, int depth, fuzz::Transcript& transcript) {
    DecompressManager m;
    ScopedErrorChain error;
    m.init(error.out(), g_path.c_str(), offset, DecompressManager::kRequestInstallerFiles);
    transcript.error(error.get());
    m.init(error.out(), nullptr, 0, DecompressManager::kRequestProductFiles | DecompressManager::kRequestInstallations);
    transcript.error(error.get());
    transcript.number(m.state());
    // An expanded solid blob is compared whole: its files are copied out of it without inflation.
    // A per-file blob stays in the file: only its size is known.
    for (const FileTable* table : {&m.installerFiles(), &m.productFiles()}) {
        if (table->blob != nullptr) {
            transcript.bytes(table->blob, table->blobSize);
        } else {
            transcript.number(table->blobSize);
        }
    }
    takeEverything(m, m.installerFiles(), transcript);
    takeEverything(m, m.productFiles(), transcript);

    const InstallationTable& installations = m.installations();
    for (int32_t i = 0; i < installations.entries.count() && depth < kMaxDepth; ++i) {
        const char* alias = installations.entries[i].record.alias;
        if (!m.hasInstallation(alias)) continue;
        int64_t payloadOffset = 0;
        int64_t size = 0;
        InstallationEntry entry;
        m.extractInstallationFile(error.out(), alias, &payloadOffset, &size, &entry);
        if (error) continue;
        // The payload lies in the file whole, where the embedded installer looks for it.
        const int64_t expected =
            offset + m.getHeader().installationsOffset + OverlayFormat::kInstallationsHeaderSize + entry.position;
        if (payloadOffset != expected || size < 0 || payloadOffset > g_size - size) {
            std::fprintf(stderr, "overlay fuzzer: embedded installation %s outside the file\n", alias);
            std::abort();
        }
        readOverlay(payloadOffset, depth + 1, transcript);
    }

    // Started over on the same file: the kept entries and the new ones side by side.
    m.reset();
    m.init(error.out(), nullptr, 0, 7);
    transcript.error(error.get());
    takeEverything(m, m.productFiles(), transcript);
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
    g_size = static_cast<int64_t>(size);
    fuzz::onBothRoads([](fuzz::Transcript& transcript) { readOverlay(0, 0, transcript); });
    (void)verifyInstallerChecksum(g_path.c_str());
    return 0;
}
