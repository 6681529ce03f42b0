/*
 * Checks shared ownership by counting destructor runs while handles are copied, assigned, moved
 * and released. The object must be deleted once, when its last handle lets go, and through the
 * virtual destructor. If the count itself cannot be allocated, the handles still point at the
 * object but no longer own it.
 */
#include "support/containers/CountedPtr.h"

#include <gtest/gtest.h>

#include "support/Memory.h"

namespace {

struct Base {
    static inline int destroyed = 0;
    virtual ~Base() { ++destroyed; }
};

// Destroying a Derived raises both counters, so a delete that skipped the derived part would show
// as derivedDestroyed staying at 0.
struct Derived : Base {
    static inline int derivedDestroyed = 0;
    ~Derived() override { ++derivedDestroyed; }
};

class CountedPtrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counters are static and would otherwise carry over from the test before.
        Base::destroyed = 0;
        Derived::derivedDestroyed = 0;
    }
};

TEST_F(CountedPtrTest, CopyConstructionAddsAReference) {
    {
        CountedPtr<Base> first(new Base);
        EXPECT_EQ(first.useCount(), 1);
        {
            CountedPtr<Base> second(first);
            EXPECT_EQ(first.useCount(), 2);
            EXPECT_EQ(second.get(), first.get());
        }
        EXPECT_EQ(first.useCount(), 1);
        EXPECT_EQ(Base::destroyed, 0);
    }
    EXPECT_EQ(Base::destroyed, 1);
}

TEST_F(CountedPtrTest, CopyAssignmentReleasesTheOldObject) {
    CountedPtr<Base> a(new Base);
    CountedPtr<Base> b(new Base);
    Base* second = b.get();
    a = b;
    EXPECT_EQ(Base::destroyed, 1);
    EXPECT_EQ(a.get(), second);
    EXPECT_EQ(b.useCount(), 2);

    a = b;  // same object: nothing changes
    a = a;
    EXPECT_EQ(b.useCount(), 2);

    CountedPtr<Base> empty;
    // Assigning an empty handle only gives up a's reference; b still keeps the object alive.
    a = empty;
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(b.useCount(), 1);
    EXPECT_EQ(Base::destroyed, 1);
}

TEST_F(CountedPtrTest, ReleaseDeletesThroughTheVirtualDestructor) {
    CountedPtr<Base> a(new Derived);
    CountedPtr<Base> b(a);
    a.release();
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(a.useCount(), 0);
    EXPECT_EQ(Base::destroyed, 0);
    b.release();
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_EQ(Derived::derivedDestroyed, 1);
    EXPECT_EQ(Base::destroyed, 1);
    b.release();  // a released handle stays empty
    EXPECT_EQ(Base::destroyed, 1);
}

TEST_F(CountedPtrTest, MovesTransferOwnership) {
    CountedPtr<Base> a(new Base);
    CountedPtr<Base> b(std::move(a));
    EXPECT_EQ(a.get(), nullptr);
    // A count of 1 rather than 2 shows that the reference was handed over, not added.
    EXPECT_EQ(b.useCount(), 1);
    CountedPtr<Base> c;
    c = std::move(b);
    EXPECT_EQ(c.useCount(), 1);
    c.release();
    EXPECT_EQ(Base::destroyed, 1);
}

TEST_F(CountedPtrTest, UncountedWhenTheCountCannotBeAllocated) {
    // Made before the failure is armed, so that the failure hits the count that the first handle
    // allocates.
    Base* object = new Base;
    {
        ScopedAllocationFailure failure(1);
        CountedPtr<Base> a(object);
        CountedPtr<Base> b(a);
        EXPECT_EQ(a.get(), object);
        EXPECT_EQ(b.get(), object);
        // A count of 0 does not mean an empty handle: get() still returns the object here.
        EXPECT_EQ(a.useCount(), 0);
    }
    EXPECT_EQ(Base::destroyed, 0);  // never deleted, so never deleted twice
    delete object;
}

}  // namespace
