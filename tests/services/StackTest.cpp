/*
 * Tests TStack, a last-in-first-out stack of pointers. The constructor flag decides whether the
 * stack deletes the objects it still holds when it is destroyed. Tracked counts destructor calls
 * through a shared int, which is how the ownership tests see what was freed.
 */
#include "services/Stack.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

/// Counts its own destructions so tests can see who freed what.
struct Tracked {
    // deaths_ is a reference, so the counter must outlive every Tracked that uses it.
    explicit Tracked(int& deaths, int number = 0) : deaths_(deaths), id(number) {}
    ~Tracked() { ++deaths_; }
    int& deaths_;
    int id;
};

TEST(StackTest, PopsInReverseOrderOfPushing) {
    int deaths = 0;
    Tracked a(deaths, 1), b(deaths, 2), c(deaths, 3);
    TStack<Tracked> stack(false);
    stack.Push(&a);
    stack.Push(&b);
    stack.Push(&c);
    EXPECT_EQ(stack.Count(), 3u);
    EXPECT_EQ(stack.Peek()->id, 3);
    EXPECT_EQ(stack.Pop()->id, 3);
    EXPECT_EQ(stack.Pop()->id, 2);
    // A popped pointer can be pushed again and comes back on top, ahead of a.
    stack.Push(&c);
    EXPECT_EQ(stack.Pop()->id, 3);
    EXPECT_EQ(stack.Pop()->id, 1);
    EXPECT_TRUE(stack.Empty());
}

TEST(StackTest, RefusesEmptyDataAndEmptyPops) {
    TStack<int> stack(true);
    try {
        stack.Push(nullptr);
        FAIL() << "pushing nothing must throw";
    } catch (const QSException& e) {
        EXPECT_STREQ(e.what(), "No empty data allowed");
    }
    EXPECT_EQ(stack.Count(), 0u);
    // Unary plus turns each captureless lambda into a plain function pointer, so both can share
    // one initializer_list.
    for (auto op : {+[](TStack<int>& s) { s.Pop(); }, +[](TStack<int>& s) { s.Peek(); }}) {
        try {
            op(stack);
            FAIL() << "an empty stack has nothing to give";
        } catch (const QSException& e) {
            EXPECT_STREQ(e.what(), "Stack is empty");
        }
    }
}

TEST(StackTest, OwningStackFreesOnlyWhatItStillHolds) {
    int deaths = 0;
    Tracked* popped = nullptr;
    {
        TStack<Tracked> stack(true);
        stack.Push(new Tracked(deaths));
        stack.Push(new Tracked(deaths));
        stack.Push(new Tracked(deaths));
        // Pop hands the object back without freeing it, so the owning stack destroys only the two
        // it still holds.
        popped = stack.Pop();
    }
    EXPECT_EQ(deaths, 2);
    delete popped;
    EXPECT_EQ(deaths, 3);
}

TEST(StackTest, BorrowingStackLeavesObjectsAlone) {
    int deaths = 0;
    Tracked kept(deaths);
    {
        TStack<Tracked> stack(false);
        // With false the stack never deletes; kept lives on the stack frame and must not be
        // deleted.
        stack.Push(&kept);
    }
    EXPECT_EQ(deaths, 0);
}

}  // namespace
}  // namespace qs
