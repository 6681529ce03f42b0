// The checksum of a 500 MB installer, timed beside OpenSSL's MD5 over the same bytes in the
// same run: once from the file (the page cache holds it after the first round, so this is the
// digest and the reading, not the disk), and once over a buffer in memory.
//
//     installer_checksum_bench [megabytes = 500] [rounds = 5]
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "launcher/payload/InstallerChecksum.h"
#include "launcher/payload/Md5.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void opensslMd5(const uint8_t* data, size_t size, uint8_t digest[16]) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned int length = 16;
    if (context == nullptr || EVP_DigestInit_ex(context, EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context, data, size) != 1 || EVP_DigestFinal_ex(context, digest, &length) != 1) {
        std::fprintf(stderr, "OpenSSL MD5 failed\n");
        std::exit(1);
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
    return seconds(start);
}

double best(std::vector<double> times) {
    return *std::min_element(times.begin(), times.end());
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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
    uint64_t state = 0x2545F4914F6CDD1DULL;
    for (size_t i = 0; i < size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(&data[i], &state, std::min<size_t>(8, size - i));
    }

    // The installer: the data, then "MD5SUM: " and the digest of everything before it.
    uint8_t digest[16];
    opensslMd5(data.data(), data.size(), digest);
    std::random_device rd;
    std::string path = (std::filesystem::temp_directory_path() / ("ostra-checksum-bench-" + std::to_string(rd()))).string();
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(data.data(), 1, size, file) != size || std::fwrite("MD5SUM: ", 1, 8, file) != 8 ||
            std::fwrite(digest, 1, 16, file) != 16 || std::fclose(file) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }

    uint8_t ours[16];
    md5Digest(data.data(), static_cast<int32_t>(size), ours);
    if (std::memcmp(ours, digest, 16) != 0 || !verifyInstallerChecksum(path.c_str())) {
        std::fprintf(stderr, "the digests differ\n");
        return 1;
    }

    std::vector<double> checkTimes, opensslFileTimes, memoryTimes, opensslMemoryTimes;
    for (int round = 0; round < rounds; ++round) {
        uint8_t scratch[16];
        Clock::time_point start = Clock::now();
        bool ok = verifyInstallerChecksum(path.c_str());
        checkTimes.push_back(seconds(start));
        if (!ok) return 1;
        opensslFileTimes.push_back(opensslFile(path, static_cast<int64_t>(size), scratch));

        start = Clock::now();
        md5Digest(data.data(), static_cast<int32_t>(size), scratch);
        memoryTimes.push_back(seconds(start));
        start = Clock::now();
        opensslMd5(data.data(), size, scratch);
        opensslMemoryTimes.push_back(seconds(start));
    }
    std::filesystem::remove(path);

    double mb = static_cast<double>(size) / 1e6;
    std::printf("%-40s best %7.1f MB/s   median %7.1f MB/s\n", "OpenSSL MD5, file in 1 MiB pieces:",
                mb / best(opensslFileTimes), mb / median(opensslFileTimes));
    std::printf("%-40s best %7.1f MB/s   median %7.1f MB/s\n", "verifyInstallerChecksum:", mb / best(checkTimes),
                mb / median(checkTimes));
    std::printf("%-40s best %7.1f MB/s   median %7.1f MB/s\n", "OpenSSL MD5, in memory:",
                mb / best(opensslMemoryTimes), mb / median(opensslMemoryTimes));
    std::printf("%-40s best %7.1f MB/s   median %7.1f MB/s\n", "md5Digest, in memory:", mb / best(memoryTimes),
                mb / median(memoryTimes));
    std::printf("ratio checksum / OpenSSL (file): best %.3f   median %.3f\n",
                best(opensslFileTimes) / best(checkTimes), median(opensslFileTimes) / median(checkTimes));
    std::printf("ratio md5Digest / OpenSSL (memory): best %.3f   median %.3f   (%d rounds, %.0f MB, MB = 10^6 bytes)\n",
                best(opensslMemoryTimes) / best(memoryTimes), median(opensslMemoryTimes) / median(memoryTimes), rounds,
                mb);
    return 0;
}
