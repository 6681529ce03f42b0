/*
 * Exercises reference-counted chains of error records, in which each record points through cause
 * to the older one it explains. makeError starts a chain, pushError adds a record on top,
 * wrapError does so over a chain taken from another handle, and release gives one reference back.
 * Tests swap in a deleter that logs each record's code, so the order of the log proves what was
 * freed and when. Other tests cover the text renderings, the shared record used when memory is
 * exhausted, and the scoped owner.
 */
#include "support/errors/ErrorChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/ShownString.h"
#include "host/Thread.h"
#include "support/Memory.h"

namespace {

using ostra_test::shown;

// Records the codes of the records freed, in order, so a test sees what was freed and when.
std::vector<int32_t> g_freedCodes;

// The block is the record itself, so its code must be read before the memory goes back. It ends in
// heapFree because that is the deleter makeError installs.
void recordingDeleter(void* block) {
    g_freedCodes.push_back(static_cast<ErrorChain*>(block)->code);
    heapFree(block);
}

class ErrorChainTest : public ::testing::Test {
protected:
    // The log is a global shared by all tests, so each one has to start with it empty.
    void SetUp() override { g_freedCodes.clear(); }
    // Zero turns the forced allocation failure off, so none carries over into the next test.
    void TearDown() override { failNthAllocation(0); }

    // Every record of the chain reports its freeing.
    static void watch(ErrorChain* chain) {
        // The walk stops at the out-of-memory record: it is shared by the whole program and never
        // freed, and a deleter set on it would outlast the test.
        for (; chain != nullptr && chain != ErrorChain::outOfMemory(); chain = chain->cause) {
            chain->deleter = recordingDeleter;
        }
    }

    // A chain of codes -1 (oldest) .. -count (newest), each record watched.
    static ErrorChain* chainOf(int32_t count) {
        // Pushing onto a null handle starts the chain. chainOf(3) returns the record with code -3,
        // whose cause is -2, whose cause is -1. The caller owns the one reference to the newest
        // record and must release it.
        ErrorChain* chain = nullptr;
        for (int32_t i = 1; i <= count; ++i) pushError(&chain, "Test::chainOf", -i, "record %d", i);
        watch(chain);
        return chain;
    }
};

TEST_F(ErrorChainTest, MakeErrorFillsTheRecord) {
    // The record keeps this pointer and makes no copy, so a location has to outlive every record
    // that names it. The named array lets the test compare addresses.
    static const char kLocation[] = "PStream::WriteBuffer";
    ErrorChain* error = nullptr;
    makeError(&error, kLocation, -5, "Failed to write %d bytes to %s.", 12, "a.txt");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->location, kLocation);  // pointed to, not copied
    EXPECT_STREQ(error->message, "Failed to write 12 bytes to a.txt.");
    EXPECT_EQ(error->code, -5);
    EXPECT_EQ(error->cause, nullptr);
    EXPECT_EQ(error->referenceCount, 1);
    EXPECT_EQ(error->deleter, &heapFree);
    ErrorChain::release(&error);
    EXPECT_EQ(error, nullptr);
}

TEST_F(ErrorChainTest, MessagesAreCutAt510CharactersAndANullFormatGivesNone) {
    // 600 characters go in and the first 510 come out, still terminated.
    std::string longText(600, 'x');
    ErrorChain* error = nullptr;
    makeError(&error, nullptr, 183, "%s", longText.c_str());
    EXPECT_EQ(std::strlen(error->message), 510u);
    EXPECT_EQ(std::string(error->message), longText.substr(0, 510));
    EXPECT_EQ(error->location, nullptr);

    // The handle still holds the long record, which this call replaces. A null format gives an
    // empty message, not a null one, so readers of message need no null check.
    makeError(&error, "createPathImpl", 183, nullptr);
    EXPECT_STREQ(error->message, "");
    EXPECT_EQ(error->code, 183);
    ErrorChain::release(&error);
}

TEST_F(ErrorChainTest, WrapErrorTakesOverTheSourceChain) {
    ErrorChain* inner = nullptr;
    makeError(&inner, "PStream::Seek", -2, "bad offset");
    // A plain pointer kept for comparison; it owns no reference.
    ErrorChain* innerRecord = inner;
    ErrorChain* outer = nullptr;
    wrapError(&outer, &inner, "PStream::ReadBuffer", -1, "Failed to seek in stream.");
    EXPECT_EQ(inner, nullptr);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->cause, innerRecord);
    // The reference moves from the source handle into cause, so the count stays at 1 and the
    // caller must not release inner's chain separately.
    EXPECT_EQ(innerRecord->referenceCount, 1);  // taken over, not shared
    EXPECT_EQ(shown(errorChainToText(outer)),
              "[PStream::ReadBuffer] Failed to seek in stream. | [PStream::Seek] bad offset");

    // Over a null source: a one-record chain, the source stays null.
    ErrorChain* none = nullptr;
    ErrorChain* alone = nullptr;
    wrapError(&alone, &none, "Installer::init", -3, "alone");
    EXPECT_EQ(none, nullptr);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->cause, nullptr);
    // alone still holds the record with code -3. It is replaced and not chained below the new one,
    // which is why cause is null again.
    wrapError(&alone, nullptr, "Installer::init", -4, "no source handle");
    EXPECT_EQ(alone->cause, nullptr);

    // Out and source the same handle: one record on top, as pushError.
    wrapError(&outer, &outer, "Installer::run", -7, "again");
    // With one handle in both roles, the old chain must become the cause and not be released as
    // the old content of the out handle. The codes then read -7, -1, -2 from the newest down.
    EXPECT_EQ(getErrorCode(outer, 0), -7);
    EXPECT_EQ(getErrorCode(outer, 1), -1);
    EXPECT_EQ(getErrorCode(outer, 2), -2);
    EXPECT_EQ(outer->referenceCount, 1);
    ErrorChain::release(&outer);
    ErrorChain::release(&alone);
}

TEST_F(ErrorChainTest, StoringIntoAHandleThatHoldsAChainReleasesItFirst) {
    ErrorChain* handle = nullptr;
    makeError(&handle, "First::op", -10, "first");
    // Only records that exist now are marked. Each newly made record starts with the plain
    // deleter, so watch has to be called again after every step below.
    watch(handle);
    // The message may quote the chain being replaced.
    makeError(&handle, "Second::op", -11, "after: %s", handle->message);
    // The old record is gone, yet its text sits in the new message: formatting has to finish
    // before the release, or it would read freed memory.
    EXPECT_EQ(g_freedCodes, std::vector<int32_t>({-10}));
    EXPECT_STREQ(handle->message, "after: first");
    watch(handle);

    ErrorChain* source = nullptr;
    makeError(&source, "Third::op", -12, "third");
    // Two chains meet here: record -11 in the out handle is released, while -12 from the source
    // becomes the cause of -13.
    wrapError(&handle, &source, "Fourth::op", -13, "over %s", handle->message);
    EXPECT_EQ(g_freedCodes, std::vector<int32_t>({-10, -11}));
    EXPECT_STREQ(handle->message, "over after: first");
    watch(handle);

    // Both handles sharing one record: the out handle's reference is dropped, the source's taken.
    ErrorChain* shared = handle;
    // Now handle and source each own a reference to record -13, while shared is only a plain
    // pointer.
    ErrorChain::assign(&source, shared);
    EXPECT_EQ(shared->referenceCount, 2);
    wrapError(&handle, &source, "Fifth::op", -14, "on shared");
    EXPECT_EQ(g_freedCodes, std::vector<int32_t>({-10, -11}));
    // The out handle's reference was dropped, 2 to 1, and the source's lives on as the cause of
    // -14. Nothing was freed, since the count never reached 0.
    EXPECT_EQ(shared->referenceCount, 1);
    watch(handle);
    ErrorChain::release(&handle);
    // The last release frees the remaining three from the oldest up: -12, -13, -14.
    EXPECT_EQ(g_freedCodes, std::vector<int32_t>({-10, -11, -12, -13, -14}));
}

// An index past the end, a negative one and a null chain all give 0, so a result of 0 does not
// tell whether a record exists there.
TEST_F(ErrorChainTest, GetErrorCodeCountsFromTheNewest) {
    EXPECT_EQ(getErrorCode(nullptr, 0), 0);
    ErrorChain* chain = nullptr;
    makeError(&chain, nullptr, -1, "one");
    EXPECT_EQ(getErrorCode(chain, 0), -1);
    EXPECT_EQ(getErrorCode(chain, 1), 0);
    pushError(&chain, nullptr, 183, "two");
    pushError(&chain, nullptr, 1, "three");
    EXPECT_EQ(getErrorCode(chain), 1);
    EXPECT_EQ(getErrorCode(chain, 1), 183);
    EXPECT_EQ(getErrorCode(chain, 2), -1);
    EXPECT_EQ(getErrorCode(chain, 3), 0);
    EXPECT_EQ(getErrorCode(chain, -1), 0);
    ErrorChain::release(&chain);
}

TEST_F(ErrorChainTest, AssignSharesAndReleases) {
    ErrorChain* a = chainOf(1);
    ErrorChain* b = nullptr;
    ErrorChain::assign(&b, a);
    EXPECT_EQ(b, a);
    EXPECT_EQ(a->referenceCount, 2);
    ErrorChain::assign(&b, a);  // the same record: nothing changes
    EXPECT_EQ(a->referenceCount, 2);
    ErrorChain::assign(&b, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(a->referenceCount, 1);
    EXPECT_TRUE(g_freedCodes.empty());

    // A source that lives only through the target's own chain survives the target's release.
    ErrorChain* chain = chainOf(3);
    // The middle record is held only by the cause of the newest one. The assignment must count it
    // before it releases the old chain; in the other order, freeing -3 would free the middle
    // record too.
    ErrorChain* middle = chain->cause;
    ErrorChain::assign(&chain, middle);
    EXPECT_EQ(g_freedCodes, std::vector<int32_t>({-3}));
    EXPECT_EQ(chain, middle);
    // The count went from 1 to 2 with the new reference, then back to 1 when record -3 was freed
    // and gave up its own.
    EXPECT_EQ(middle->referenceCount, 1);
    EXPECT_EQ(shown(errorChainToText(chain)), "[Test::chainOf] record 2 | [Test::chainOf] record 1");
    ErrorChain::release(&chain);
    ErrorChain::release(&a);
    // The first -1 and the -2 come from the rest of the chain; the final -1 is the separate record
    // in a.
    EXPECT_EQ(g_freedCodes, std::vector<int32_t>({-3, -1, -2, -1}));
}

TEST_F(ErrorChainTest, OneReleaseFreesAThreeRecordChainOldestFirst) {
    ErrorChain* chain = chainOf(3);
    ErrorChain::release(&chain);
    EXPECT_EQ(chain, nullptr);
    // Releasing the newest record reaches down to the oldest before the first one is freed, so the
    // log runs upwards. Code that depends on the order of freeing relies on this.
    EXPECT_EQ(g_freedCodes, std::vector<int32_t>({-1, -2, -3}));
    ErrorChain::release(&chain);  // a null handle: nothing
    EXPECT_EQ(g_freedCodes.size(), 3u);
}

TEST_F(ErrorChainTest, ReleaseStopsAtARecordThatIsStillHeld) {
    ErrorChain* chain = chainOf(3);
    ErrorChain* kept = nullptr;
    // The record with code -2 now has two owners, the newest record and kept. The release below
    // frees -3, lowers -2 to one reference and goes no further, so -1 stays alive as well.
    ErrorChain::assign(&kept, chain->cause);
    ErrorChain::release(&chain);
    EXPECT_EQ(g_freedCodes, std::vector<int32_t>({-3}));
    EXPECT_EQ(kept->referenceCount, 1);
    EXPECT_EQ(shown(errorChainToText(kept)), "[Test::chainOf] record 2 | [Test::chainOf] record 1");
    ErrorChain::release(&kept);
    EXPECT_EQ(g_freedCodes, std::vector<int32_t>({-3, -1, -2}));
}

TEST_F(ErrorChainTest, AVeryLongChainIsReleasedWithoutDeepRecursion) {
    // Released on a thread with a small stack, which a release recursing once per record would
    // overflow many times over.
    constexpr int32_t kRecords = 200000;
    // 262144 bytes for 200000 records is little more than one byte each, far less than a call
    // frame.
    constexpr size_t kStackSize = 256 * 1024;
    ErrorChain* chain = nullptr;
    for (int32_t i = 0; i < kRecords; ++i) pushError(&chain, nullptr, -1, "r");
    // The deleter is a plain function pointer, so the lambda cannot capture and needs a static
    // counter. The counter is reset by assignment because a static initializer would run only once
    // if the test were repeated.
    static int32_t freed;
    freed = 0;
    for (ErrorChain* r = chain; r != nullptr; r = r->cause) {
        r->deleter = [](void* block) {
            ++freed;
            heapFree(block);
        };
    }
    host::Thread releaser;
    // The lambda uses the local chain by reference, so this thread must not touch it again until
    // the join has returned.
    ASSERT_TRUE(releaser.start([&chain] { ErrorChain::release(&chain); }, kStackSize).ok());
    ASSERT_TRUE(releaser.join().ok());
    EXPECT_EQ(chain, nullptr);
    EXPECT_EQ(freed, kRecords);
}

TEST_F(ErrorChainTest, LogRendering) {
    ErrorChain* one = nullptr;
    makeError(&one, "Installer::init", -1, "Failed to read the description.");
    ErrorChain* noLocation = nullptr;
    makeError(&noLocation, nullptr, 2, "The system cannot find the file specified.");
    ErrorChain* two = nullptr;
    makeError(&two, nullptr, 2, "cause");
    pushError(&two, "Installer::init", -1, "newest");
    ErrorChain* three = nullptr;
    makeError(&three, "createPathImpl", 3, "root");
    pushError(&three, nullptr, -1, "middle");
    // A null format leaves the message empty, but the blank after the location and the separator
    // are still written. That explains the two blanks in the expected text of "three records".
    pushError(&three, "DecompressManager::decompressBlob", -2, nullptr);

    struct Case {
        const char* name;
        const ErrorChain* chain;
        const char* expected;
    } cases[] = {
        {"none", nullptr, "No error"},
        {"one record", one, "[Installer::init] Failed to read the description."},
        {"no location", noLocation, "The system cannot find the file specified."},
        {"two records", two, "[Installer::init] newest | cause"},
        {"three records", three, "[DecompressManager::decompressBlob]  | middle | [createPathImpl] root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(errorChainToText(c.chain)), c.expected);
        char buffer[256];
        // Given room, the function returns the caller's buffer, so it can be used directly as an
        // argument.
        EXPECT_EQ(errorChainToBuffer(c.chain, buffer, sizeof(buffer)), buffer);
        EXPECT_STREQ(buffer, c.expected);
    }
    ErrorChain::release(&one);
    ErrorChain::release(&noLocation);
    ErrorChain::release(&two);
    ErrorChain::release(&three);
}

TEST_F(ErrorChainTest, UserRenderingAtEachDebugLevel) {
    ErrorChain* chain = nullptr;
    makeError(&chain, nullptr, 5, "Access is denied.");
    pushError(&chain, "CommandLineArguments::initArguments", -3, "Invalid value of option gui.");

    // The switch lies between 1 and 2: below it only the messages appear, from it on each line
    // also carries location and code, with <unknown> for a null location.
    struct Case {
        int32_t debugLevel;
        const char* expected;
    } cases[] = {
        {0, "Invalid value of option gui.\r\nAccess is denied."},
        {1, "Invalid value of option gui.\r\nAccess is denied."},
        {2, "[CommandLineArguments::initArguments] (-3): Invalid value of option gui.\r\n"
            "[<unknown>] (5): Access is denied."},
        {5, "[CommandLineArguments::initArguments] (-3): Invalid value of option gui.\r\n"
            "[<unknown>] (5): Access is denied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debugLevel);
        EXPECT_EQ(shown(errorChainForUser(chain, c.debugLevel)), c.expected);
    }

    String text("stale");
    // The old content is replaced, not appended to. A null chain leaves the text empty here,
    // unlike the "No error" of the log rendering.
    formatErrorChain(text, chain, false);
    EXPECT_EQ(shown(text), "Invalid value of option gui.\r\nAccess is denied.");
    formatErrorChain(text, nullptr, true);
    EXPECT_EQ(shown(text), "");
    ErrorChain::release(&chain);
}

TEST_F(ErrorChainTest, BufferRenderingIsCutAndTerminated) {
    const char kSentinel = '#';
    char buffer[8];
    // Nothing is written into no room.
    std::memset(buffer, kSentinel, sizeof(buffer));
    // With size 0 or a null buffer the result is an empty string that is not the caller's buffer,
    // so it can still be printed.
    EXPECT_STREQ(errorChainToBuffer(nullptr, buffer, 0), "");
    EXPECT_STREQ(errorChainToBuffer(nullptr, nullptr, 8), "");
    EXPECT_EQ(buffer[0], kSentinel);
    // "No error" into 4 bytes: three characters and the terminator, nothing beyond.
    errorChainToBuffer(nullptr, buffer, 4);
    EXPECT_STREQ(buffer, "No ");
    EXPECT_EQ(buffer[4], kSentinel);

    // Every size keeps exactly the first size - 1 characters of the full rendering.
    ErrorChain* chain = nullptr;
    makeError(&chain, "createPathImpl", 183, "exists");
    pushError(&chain, nullptr, -1, "middle");
    pushError(&chain, "InstallerFileUtils::openFile", -1, "Failed to open.");
    std::string full = shown(errorChainToText(chain));
    // The eight spare bytes keep the sentinel check inside the vector: at most full.size()
    // characters are kept, so the highest index read is full.size() + 1.
    std::vector<char> big(full.size() + 8);
    // The sizes run from 1, room for the terminator alone, through the exact fit at full.size() +
    // 1 to one byte more than needed.
    for (size_t size = 1; size <= full.size() + 2; ++size) {
        SCOPED_TRACE(size);
        std::fill(big.begin(), big.end(), kSentinel);
        errorChainToBuffer(chain, big.data(), static_cast<int32_t>(size));
        size_t kept = std::min(size - 1, full.size());
        EXPECT_EQ(std::string(big.data()), full.substr(0, kept));
        // The terminator sits at index kept, so the next byte must be untouched.
        EXPECT_EQ(big[kept + 1], kSentinel);
    }
    ErrorChain::release(&chain);
}

TEST_F(ErrorChainTest, ExhaustedMemoryGivesTheOutOfMemoryRecord) {
    ErrorChain* const oom = ErrorChain::outOfMemory();
    EXPECT_STREQ(oom->message, "out of memory");
    EXPECT_EQ(oom->code, -1);
    EXPECT_EQ(oom->cause, nullptr);

    // makeError on an empty handle, and over a chain, which is released.
    ErrorChain* made = nullptr;
    {
        // Each failure is armed in a scope of its own, after the chains it works on were built, so
        // that it hits the call under test.
        ScopedAllocationFailure failure(1);
        makeError(&made, "A::b", -4, "lost");
    }
    EXPECT_EQ(made, oom);
    // The code -4 is lost along with the message: the shared record brings its own code, -1.
    EXPECT_EQ(getErrorCode(made), -1);
    EXPECT_EQ(shown(errorChainToText(made)), "out of memory");
    ErrorChain* held = chainOf(1);
    {
        ScopedAllocationFailure failure(1);
        makeError(&held, "A::b", -4, "lost");
    }
    EXPECT_EQ(held, oom);
    EXPECT_EQ(g_freedCodes, std::vector<int32_t>({-1}));

    // wrapError: the source's chain and the out handle's old chain are released.
    ErrorChain* source = chainOf(2);
    ErrorChain* out = nullptr;
    makeError(&out, nullptr, -9, "old");
    watch(out);
    {
        ScopedAllocationFailure failure(1);
        wrapError(&out, &source, "A::c", 1, "lost");
    }
    EXPECT_EQ(out, oom);
    EXPECT_EQ(source, nullptr);
    // The first -1 is left over from held. Then the source's chain goes, -1 and -2, and last the
    // old record -9 of the out handle. Both handles are dealt with although no new record could be
    // made.
    EXPECT_EQ(g_freedCodes, std::vector<int32_t>({-1, -1, -2, -9}));
    ErrorChain* fromNull = nullptr;
    {
        ScopedAllocationFailure failure(1);
        // The previous call left source null, so this one covers a failed wrap over an empty
        // source.
        wrapError(&fromNull, &source, "A::c", 1, "lost");
    }
    EXPECT_EQ(fromNull, oom);

    // pushError: an empty handle no longer reads as success.
    ErrorChain* pushed = nullptr;
    {
        ScopedAllocationFailure failure(1);
        // Even with a code of 0 the handle ends up non-null, since it now points to the shared
        // record.
        pushError(&pushed, "A::d", 0, "lost");
    }
    EXPECT_EQ(pushed, oom);

    // The shared record is never counted or freed: share it, wrap it, release every handle.
    ErrorChain* shared = nullptr;
    ErrorChain::assign(&shared, pushed);
    // An ordinary record may sit on the shared one. Releasing it later frees that record and
    // leaves its cause alone.
    pushError(&shared, "A::e", -2, "on top");
    EXPECT_EQ(shown(errorChainToText(shared)), "[A::e] on top | out of memory");
    for (ErrorChain** handle : {&made, &held, &out, &fromNull, &pushed, &shared}) ErrorChain::release(handle);
    // Six handles were released, four of them aimed straight at the shared record or more, yet its
    // count is still 1.
    EXPECT_EQ(oom->referenceCount, 1);
    EXPECT_STREQ(oom->message, "out of memory");
    EXPECT_EQ(oom->cause, nullptr);
}

TEST_F(ErrorChainTest, ScopedErrorChainReleasesAtTheEndOfItsScope) {
    {
        ScopedErrorChain error;
        EXPECT_FALSE(error);
        makeError(error.out(), "Scope::a", -21, "scoped");
        watch(error.get());
        EXPECT_TRUE(error);
        EXPECT_EQ(error.code(), -21);
    }
    EXPECT_EQ(g_freedCodes, std::vector<int32_t>({-21}));

    ErrorChain* handedOn = nullptr;
    {
        ScopedErrorChain inner;
        makeError(inner.out(), "Scope::b", -22, "inner");
        watch(inner.get());
        // out() gives wrapError the guard's own handle as the source. The call empties it, so the
        // guard has nothing left to release when its scope ends.
        wrapError(&handedOn, inner.out(), "Scope::c", -23, "outer");
        EXPECT_FALSE(inner);
    }
    // Still only -21 from the first part: record -22 lives on as the cause of the outer record.
    EXPECT_EQ(g_freedCodes.size(), 1u);
    ScopedErrorChain owner(handedOn);
    // take() empties the owner without releasing, so the reference now belongs to taken and must
    // be released by hand. handedOn is the same pointer and must not be released as well.
    ErrorChain* taken = owner.take();
    EXPECT_FALSE(owner);
    EXPECT_EQ(getErrorCode(taken, 1), -22);
    ErrorChain::release(&taken);
}

TEST_F(ErrorChainTest, HandToGivesTheCallerTheChainAndDropsWhatTheCallerHeld) {
    ErrorChain* caller = chainOf(1);
    {
        ScopedErrorChain report;
        makeError(report.out(), "Scope::d", -31, "handed");
        watch(report.get());
        report.handTo(&caller);
        EXPECT_FALSE(report);
        // Only the caller's old record -1 has been freed. The report moved over with its single
        // reference, so the end of this scope frees nothing more.
        EXPECT_EQ(g_freedCodes, std::vector<int32_t>({-1}));
    }
    ASSERT_NE(caller, nullptr);
    EXPECT_EQ(caller->code, -31);
    EXPECT_EQ(caller->referenceCount, 1);
    EXPECT_EQ(g_freedCodes.size(), 1u);

    // A caller that wants no report: the chain goes at once.
    ScopedErrorChain unwanted;
    makeError(unwanted.out(), "Scope::e", -32, "dropped");
    watch(unwanted.get());
    // The record is freed during this call, not when the guard's scope ends, as the log shows
    // right after it.
    unwanted.handTo(nullptr);
    EXPECT_FALSE(unwanted);
    EXPECT_EQ(g_freedCodes, std::vector<int32_t>({-1, -32}));
    ErrorChain::release(&caller);
}

}  // namespace
