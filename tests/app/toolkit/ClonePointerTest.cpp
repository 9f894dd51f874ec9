/*
 * Checks that a ClonePointer owns one object: copying clones it, moving hands it over, and
 * assigning or resetting destroys the old one. Counted::alive rises in both constructors and falls
 * in the destructor, so a leak or a double delete gives a wrong count. The inner block ends before
 * the last check, so that the pointers are gone by then.
 */
#include "app/toolkit/ClonePointer.h"

#include <gtest/gtest.h>

#include <utility>

#include "app/toolkit/Streamable.h"

namespace {

/// Counts the live objects of its kind.
class Counted : public Streamable {
public:
    explicit Counted(int tag) : value(tag) { ++alive; }
    Counted(const Counted& other) : Streamable(other), value(other.value) { ++alive; }
    ~Counted() override { --alive; }
    Counted* clone() const override { return new Counted(*this); }

    int value;
    static inline int alive = 0;
};

TEST(ClonePointer, CopiesCloneMovesTransferAndEveryObjectIsDestroyedOnce) {
    {
        ClonePointer<Counted> first(new Counted(1));
        ClonePointer<Counted> copy(first);
        EXPECT_EQ(Counted::alive, 2);
        ASSERT_NE(copy.get(), first.get());
        copy->value = 5;
        EXPECT_EQ(first->value, 1);

        ClonePointer<Counted> moved(std::move(copy));
        EXPECT_FALSE(copy);  // a moved-from pointer is empty
        EXPECT_EQ(moved->value, 5);
        EXPECT_EQ(Counted::alive, 2);

        moved = first;  // the old object goes, a clone comes
        EXPECT_EQ(Counted::alive, 2);
        EXPECT_EQ(moved->value, 1);
        const ClonePointer<Counted>& same = moved;
        // Self-assignment: destroying the old object before cloning would leave nothing to copy.
        moved = same;
        EXPECT_EQ(moved->value, 1);

        ClonePointer<Counted> empty;
        moved = empty;
        EXPECT_FALSE(moved);
        // Only first's object is left, as an empty pointer has nothing to clone.
        EXPECT_EQ(Counted::alive, 1);
        first.reset(new Counted(3));
        EXPECT_EQ(Counted::alive, 1);
        EXPECT_EQ((*first).value, 3);
    }
    EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
