#include "host/Result.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The C runtime's number for a failure comes back from the host's: each errno value the host
// translates is the one given back (a path not found is ENOENT, as the C runtime has it), and a
// number without one is EINVAL.
TEST(HostResult, AnErrnoValueComesBackFromTheErrorItBecame) {
    for (int number : {ENOENT, EACCES, EEXIST, ENOTEMPTY, ENOSPC, EFBIG, ENOMEM, EBADF, ENAMETOOLONG, EBUSY,
                       EMFILE, EIO, EROFS, ELOOP, EXDEV, EPIPE}) {
        EXPECT_EQ(host::errnoFromError(host::errorFromErrno(number)), number) << number;
    }
    EXPECT_EQ(host::errnoFromError(host::kErrorSuccess), 0);
    EXPECT_EQ(host::errnoFromError(host::kErrorPathNotFound), ENOENT);
    EXPECT_EQ(host::errnoFromError(0xFFFFu), EINVAL);
}

}  // namespace
