// The inflation of the file phase's files on worker threads: every job gives what the reader's
// own view gives, contents and errors alike, whichever thread takes it and in whatever order it is
// waited for, and each file is inflated once.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "common/Packer.h"
#include "operations/windows/FileInflation.h"
#include "payload/DecompressManager.h"
#include "payload/FastInflater.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"

namespace {

std::atomic<int32_t> g_inflations{0};

void countInflation(const uint8_t*, int64_t, int64_t, const uint8_t*, int64_t) { ++g_inflations; }

// Counts the streams the fast road finishes, on every thread, for one scope.
class InflationCount {
public:
    InflationCount() {
        g_inflations = 0;
        FastInflater::setObserver(countInflation);
    }
    ~InflationCount() { FastInflater::setObserver(nullptr); }
    int32_t count() const { return g_inflations.load(); }
};

// A file's answer: its bytes, or "error CODE: MESSAGE / CAUSE".
std::string answerOf(const FileView& view, const ErrorChain* error) {
    if (error != nullptr) {
        std::string text = "error " + std::to_string(error->code) + ": " + error->message;
        if (error->cause != nullptr) text += " / " + std::string(error->cause->message);
        return text;
    }
    return std::string(reinterpret_cast<const char*>(view.data), static_cast<size_t>(view.size)) + "|" +
           std::to_string(view.entry.header.uncompressedSize);
}

class FileInflationTest : public ::testing::Test {
protected:
    // A per-file payload of many files: small and larger ones (some stored in more than a worker
    // keeps between its files), an empty one, and one whose recorded size is too small for its
    // stream, which fails in zlib's words.
    void SetUp() override {
        std::string files;
        for (int i = 0; i < kFiles; ++i) {
            const std::string alias = "f" + std::to_string(i);
            aliases_.push_back(alias);
            std::string content;
            if (i % 50 == 7) {
                files += ", {\"alias\": \"" + alias + "\", \"generate\": {\"size\": " + std::to_string(1500000 + i) +
                         ", \"kind\": \"random\", \"seed\": " + std::to_string(i) + "}}";
                continue;
            }
            for (int k = 0; k < 1 + i % 40; ++k) content += "line " + std::to_string(k * i) + " of file " + alias + "\\n";
            files += ", {\"alias\": \"" + alias + "\", \"text\": \"" + content + "\"}";
        }
        aliases_.push_back("empty");
        aliases_.push_back("cut");
        aliases_.push_back("nowhere");
        const std::string description =
            "{\"installer_files\": [{\"alias\": \"install.xml\", \"text\": \"<x/>\"}], \"product_files\": [{\"alias\": "
            "\"empty\", \"text\": \"\"}, {\"alias\": \"cut\", \"text\": \"" +
            std::string(3000, 'c') + "\"}" + files +
            "], \"damage\": [{\"kind\": \"field\", \"field\": \"entry.uncompressed_size\", \"value\": 10, \"alias\": "
            "\"cut\", \"blob\": \"product\"}]}";
        std::string message;
        const std::string path = workspace_.path() + "/setup.bin";
        ASSERT_TRUE(workspace_.packFile(description, path, message)) << message;
        ScopedErrorChain error;
        payload_.init(error.out(), path.c_str(), 0, DecompressManager::kRequestInstallerFiles |
                                                       DecompressManager::kRequestProductFiles);
        ASSERT_FALSE(error) << error.get()->message;
        // What the reader's own view answers, one file after the other.
        InflateBuffer scratch;
        for (const std::string& alias : aliases_) {
            FileView view;
            ScopedErrorChain viewed;
            payload_.viewFile(viewed.out(), alias.c_str(), &view, &scratch);
            expected_.push_back(answerOf(view, viewed.get()));
        }
    }

    // A job with a block of its own for each alias.
    struct Planned {
        FileInflation::Job job;
        HeapBlock<uint8_t> block;
    };
    std::vector<std::unique_ptr<Planned>> plan() {
        std::vector<std::unique_ptr<Planned>> jobs;
        for (const std::string& alias : aliases_) {
            auto planned = std::make_unique<Planned>();
            const int64_t room = payload_.viewRoom(alias.c_str());
            planned->job.alias = alias.c_str();
            if (room > 0) {
                planned->block = allocateHeapBlock<uint8_t>(static_cast<size_t>(room));
                planned->job.block = planned->block.get();
                planned->job.room = room;
            }
            jobs.push_back(std::move(planned));
        }
        return jobs;
    }

    static constexpr int kFiles = 300;
    ostra_test::PackerWorkspace workspace_;
    DecompressManager payload_;
    std::vector<std::string> aliases_;
    std::vector<std::string> expected_;
};

TEST_F(FileInflationTest, EveryJobGivesTheReadersOwnAnswerWhateverThreadTakesIt) {
    ASSERT_EQ(expected_[kFiles], "error 2: Decompressed file is empty. (size: 0)");
    ASSERT_EQ(expected_[kFiles + 2].rfind("error -7: ", 0), 0u) << expected_[kFiles + 2];
    ASSERT_NE(expected_[kFiles + 1].find("ZLib decompression error."), std::string::npos) << expected_[kFiles + 1];
    struct Case {
        const char* what;
        int32_t threads;
        bool reversed;  // waited for from the last job to the first
    } cases[] = {
        {"no workers", 0, false},
        {"one worker", 1, false},
        {"four workers", 4, false},
        {"four workers, waited for from the last", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InflationCount inflations;
        std::vector<std::unique_ptr<Planned>> jobs = plan();
        int32_t inflatable = 0;
        {
            FileInflation inflation(payload_, c.threads);
            EXPECT_EQ(inflation.workers(), c.threads);
            for (auto& planned : jobs) {
                if (planned->job.block == nullptr) continue;
                inflation.submit(planned->job);
                ++inflatable;
            }
            for (size_t k = 0; k < jobs.size(); ++k) {
                const size_t i = c.reversed ? jobs.size() - 1 - k : k;
                FileInflation::Job& job = jobs[i]->job;
                // A job without a block is done by the wait itself, as the reader's view would be
                // done on the writing thread.
                inflation.wait(job);
                EXPECT_EQ(answerOf(job.view, job.error.get()), expected_[i]) << aliases_[i];
            }
        }
        // Every stream that libdeflate finishes, once: the damaged one goes to zlib instead.
        EXPECT_EQ(inflations.count(), inflatable - 1);
    }
}

// Jobs left queued when the phase ends (a failure, or the last file written) are dropped: the
// workers stop after the job at hand, and no block is touched once the object is gone.
TEST_F(FileInflationTest, AnObjectGoneWithJobsQueuedLeavesThemUndone) {
    std::vector<std::unique_ptr<Planned>> jobs = plan();
    {
        FileInflation inflation(payload_, 2);
        for (auto& planned : jobs) {
            if (planned->job.block != nullptr) inflation.submit(planned->job);
        }
        inflation.wait(jobs[3]->job);
        EXPECT_EQ(answerOf(jobs[3]->job.view, jobs[3]->job.error.get()), expected_[3]);
    }
    // Freed at once: a worker still at a job would write into freed memory.
    jobs.clear();
}

}  // namespace
