// The checksum of a 500 MB installer, timed beside OpenSSL's MD5 over the same bytes in the
// same run: once from the file (the page cache holds it after the first round, so this is the
// digest and the reading, not the disk), and once over a buffer in memory.
//
//     installer_checksum_bench [megabytes = 500] [rounds = 5]
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "payload/InstallerChecksum.h"
#include "payload/Md5.h"

namespace {

using bench::Clock;
using bench::secondsSince;

void opensslMd5(const uint8_t* data, size_t size, uint8_t digest[16]) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned int length = 16;
    if (context == nullptr || EVP_DigestInit_ex(context, EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context, data, size) != 1 || EVP_DigestFinal_ex(context, digest, &length) != 1) {
        bench::fail("OpenSSL MD5 failed");
    }
    EVP_MD_CTX_free(context);
}

// OpenSSL's side of the file check: the digest range read in pieces of 1 MiB, as the checksum
// reads it, through the same C runtime streams.
double opensslFile(const std::string& path, int64_t range, uint8_t digest[16]) {
    Clock::time_point start = Clock::now();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::vector<uint8_t> piece(size_t{1} << 20);
    if (file == nullptr || context == nullptr || EVP_DigestInit_ex(context, EVP_md5(), nullptr) != 1) std::exit(1);
    for (int64_t left = range; left > 0;) {
        size_t size = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(piece.size())));
        if (std::fread(piece.data(), 1, size, file) != size) std::exit(1);
        EVP_DigestUpdate(context, piece.data(), size);
        left -= static_cast<int64_t>(size);
    }
    unsigned int length = 16;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    std::fclose(file);
    return secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 500;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (megabytes == 0 || megabytes > 2000 || rounds < 1) {
        std::fprintf(stderr, "usage: %s [megabytes, at most 2000] [rounds]\n", argv[0]);
        return 2;
    }
    const size_t size = megabytes * 1000000;
    std::vector<uint8_t> data(size);
    bench::XorShift random{0x2545F4914F6CDD1DULL};
    for (size_t i = 0; i < size; i += 8) {
        uint64_t value = random.next();
        std::memcpy(&data[i], &value, std::min<size_t>(8, size - i));
    }

    // The installer: the data, then "MD5SUM: " and the digest of everything before it.
    uint8_t digest[16];
    opensslMd5(data.data(), data.size(), digest);
    std::string path = bench::scratchPath("checksum");
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(data.data(), 1, size, file) != size || std::fwrite("MD5SUM: ", 1, 8, file) != 8 ||
            std::fwrite(digest, 1, 16, file) != 16 || std::fclose(file) != 0) {
            bench::fail("cannot write %s", path.c_str());
        }
    }

    uint8_t ours[16];
    md5Digest(data.data(), static_cast<int32_t>(size), ours);
    if (std::memcmp(ours, digest, 16) != 0 || !verifyInstallerChecksum(path.c_str())) bench::fail("the digests differ");

    std::vector<double> checkTimes, opensslFileTimes, memoryTimes, opensslMemoryTimes;
    for (int round = 0; round < rounds; ++round) {
        uint8_t scratch[16];
        Clock::time_point start = Clock::now();
        bool ok = verifyInstallerChecksum(path.c_str());
        checkTimes.push_back(secondsSince(start));
        if (!ok) return 1;
        opensslFileTimes.push_back(opensslFile(path, static_cast<int64_t>(size), scratch));

        start = Clock::now();
        md5Digest(data.data(), static_cast<int32_t>(size), scratch);
        memoryTimes.push_back(secondsSince(start));
        start = Clock::now();
        opensslMd5(data.data(), size, scratch);
        opensslMemoryTimes.push_back(secondsSince(start));
    }
    std::filesystem::remove(path);

    double mb = static_cast<double>(size) / 1e6;
    bench::printRates(40, "OpenSSL MD5, file in 1 MiB pieces:", mb, opensslFileTimes);
    bench::printRates(40, "verifyInstallerChecksum:", mb, checkTimes);
    bench::printRates(40, "OpenSSL MD5, in memory:", mb, opensslMemoryTimes);
    bench::printRates(40, "md5Digest, in memory:", mb, memoryTimes);
    bench::printRatio("checksum / OpenSSL (file)", opensslFileTimes, checkTimes);
    bench::printRatio("md5Digest / OpenSSL (memory)", opensslMemoryTimes, memoryTimes,
                      "   (" + std::to_string(rounds) + " rounds, " + std::to_string(megabytes) +
                          " MB, MB = 10^6 bytes)");
    return 0;
}
