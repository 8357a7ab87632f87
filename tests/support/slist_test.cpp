/*
 * Tests SList, a singly linked list of element pointers with a cursor. Begin places the cursor,
 * GetNext returns the current element and moves on, and most edits work at the cursor or at an
 * index. The list stores pointers without owning them. Clear deletes the elements, while Reset and
 * the destructor free only nodes, which is why IntList clears itself. Out-of-range indexes are
 * ignored rather than raised, and the cursor stays between the head and the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/slist.h"

// Walks from the head until GetNext returns null, so it leaves the cursor at the end and would
// stop early at a null element.
static std::vector<int> Values(SList<int>& list) {
    std::vector<int> values;
    list.Begin();
    while (int* value = list.GetNext()) values.push_back(*value);
    return values;
}

// A list of ints that owns them: Clear() in the destructor.
struct IntList : SList<int> {
    // Allocates each value, so the list owns them and the destructor's Clear frees them.
    explicit IntList(std::vector<int> const& values) {
        for (int value : values) Append(new int(value));
    }
    ~IntList() override { Clear(); }
};

using Ints = std::vector<int>;

// An empty list's cursor is at the head and at the end at once.
TEST(SList, NewListIsEmpty) {
    SList<int> list;
    EXPECT_TRUE(list.IsEnd());
    EXPECT_TRUE(list.IsHead());
    EXPECT_FALSE(list.IsNotEnd());
    EXPECT_FALSE(list.IsNotHead());
    EXPECT_EQ(list.Get(), nullptr);
    EXPECT_EQ(list.GetNext(), nullptr);
    EXPECT_EQ(list.GetPosition(), 0);
    EXPECT_EQ(list.Length(), 0);
}

TEST(SList, AppendMakesTheLastElementCurrent) {
    int a = 1, b = 2, c = 3;
    SList<int> list;
    // Append puts the element last and makes it current, wherever the cursor was.
    list.Append(&a);
    list.Append(&b);
    list.Begin();
    list.Append(&c);  // from the head: still goes last
    EXPECT_EQ(list.Get(), &c);
    // GetNext returns the current element and then steps past it.
    EXPECT_EQ(list.GetNext(), &c);
    EXPECT_EQ(list.GetNext(), nullptr);
    EXPECT_EQ(Values(list), (Ints{1, 2, 3}));
}

TEST(SList, InsertAndInsertNextAtTheHead) {
    int a = 1, b = 2, c = 3;
    SList<int> list;
    list.Append(&b);
    // Insert puts the element before the current one and makes it current: [2] becomes [1, 2] with
    // 1 current. InsertNext at the head then puts 3 first but leaves 1 current.
    list.Begin();
    list.Insert(&a);
    EXPECT_EQ(list.Get(), &a);
    list.Begin();
    list.InsertNext(&c);
    EXPECT_EQ(list.Get(), &a);  // the old first element stays current
    EXPECT_EQ(Values(list), (Ints{3, 1, 2}));
}

TEST(SList, IndexOutsideTheListChangesNothing) {
    IntList list({10, 20, 30});
    int x = 99;
    // Indexes -1, 3 (the length) and 100 are all rejected. Each call returns null or false, or for
    // Insert does nothing, and the cursor set to 1 stays.
    for (long i : {-1L, 3L, 100L}) {
        list.Begin(1);
        EXPECT_EQ(list.Get(i), nullptr);
        EXPECT_FALSE(list.SetPosition(i));
        EXPECT_EQ(list.Remove(i), nullptr);
        EXPECT_EQ(list.Replace(&x, i), nullptr);
        list.Insert(&x, i);
        EXPECT_EQ(list.GetPosition(), 1) << i;
        EXPECT_EQ(list.Length(), 3);
    }
    EXPECT_EQ(Values(list), (Ints{10, 20, 30}));
}

TEST(SList, InsertAtEveryIndex) {
    for (long i = 0; i < 3; ++i) {
        IntList list({0, 1, 2});
        // Inserts before element i, so 7 lands at index i. The length is not a valid index, so
        // Insert cannot add at the end.
        list.Insert(new int(7), i);
        Ints expected{0, 1, 2};
        expected.insert(expected.begin() + i, 7);
        EXPECT_EQ(Values(list), expected);
        EXPECT_EQ(*list.Get(i), 7);
    }
    SList<int> empty;
    int x = 1;
    // Index 0 is outside an empty list, so nothing is inserted.
    empty.Insert(&x, 0);
    EXPECT_EQ(empty.Length(), 0);
}

TEST(SList, CursorPastEitherEndStays) {
    IntList list({1, 2});
    // Begin clamps to the length, 2, which is the end position, and Next cannot move past it.
    list.Begin(10);
    EXPECT_TRUE(list.IsEnd());
    EXPECT_EQ(list.GetPosition(), 2);
    list.Next();
    list.Next(5);
    EXPECT_TRUE(list.IsEnd());
    EXPECT_EQ(list.GetPosition(), 2);
    // Back from the end reaches the last element; Back at the head stays there.
    list.Back();
    EXPECT_EQ(*list.Get(), 2);
    list.Begin();
    list.Back();
    EXPECT_TRUE(list.IsHead());
    EXPECT_EQ(*list.Get(), 1);
}

TEST(SList, RemoveReplaceAndContains) {
    IntList list({1, 2, 3});
    list.Begin(1);
    // Remove unlinks the current element and returns it without deleting it, so the caller frees
    // it.
    int* removed = list.Remove();
    EXPECT_EQ(*removed, 2);
    delete removed;
    EXPECT_EQ(*list.Get(), 3);  // the following element is now current
    int* replaced = list.Replace(new int(4));
    EXPECT_EQ(*replaced, 3);
    delete replaced;
    EXPECT_EQ(Values(list), (Ints{1, 4}));
    int absent = 0;
    // At the end there is no current element, so Replace stores nothing and returns null, and
    // absent stays with the caller.
    EXPECT_EQ(list.Replace(&absent), nullptr);  // at the end: not stored
    EXPECT_EQ(list.Remove(), nullptr);
    EXPECT_FALSE(list.Contains(&absent));
    EXPECT_TRUE(list.IsEnd());
    int* second = list.Get(1);
    // Contains moves the cursor to the element it finds, as the next check shows.
    list.Begin();
    EXPECT_TRUE(list.Contains(second));
    EXPECT_EQ(list.Get(), second);
}

struct Counted {
    explicit Counted(int& destroyed) : destroyed(destroyed) {}
    // Virtual, so Clear deleting through Counted pointers runs Derived's destructor too.
    virtual ~Counted() { ++destroyed; }
    int& destroyed;
};

struct Derived : Counted {
    Derived(int& destroyed, int& derivedDestroyed) : Counted(destroyed), derivedDestroyed(derivedDestroyed) {}
    ~Derived() override { ++derivedDestroyed; }
    int& derivedDestroyed;
};

TEST(SList, ClearDeletesThroughVirtualDestructorsResetDoesNot) {
    int destroyed = 0, derivedDestroyed = 0;
    {
        SList<Counted> list;
        list.Append(new Derived(destroyed, derivedDestroyed));
        list.Append(nullptr);
        list.Append(new Counted(destroyed));
        // Clear skips the null element and deletes the two objects, the Derived one counted in
        // both counters.
        list.Clear();
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(derivedDestroyed, 1);
        EXPECT_EQ(list.Length(), 0);
        EXPECT_TRUE(list.IsHead());
        // A stack object may only leave the list through Reset or the list's destructor, which
        // free nodes and leave it alone.
        Counted kept(destroyed);
        list.Append(&kept);
        list.Reset();  // nodes only
        EXPECT_EQ(destroyed, 2);
        list.Append(&kept);
    }  // destroying the list frees nodes only
    EXPECT_EQ(destroyed, 3);  // just `kept` leaving its scope
    // A list deleted through a base pointer runs the derived destructor.
    SList<int>* owner = new IntList({1, 2});
    delete owner;
}

TEST(SList, SpliceMovesAllNodes) {
    IntList list({1, 4});
    IntList other({2, 3});
    list.Begin(1);
    // Insert with a list moves all of other's nodes before the current element, leaving other
    // empty with its cursor at head and end.
    list.Insert(other);
    EXPECT_EQ(*list.Get(), 4);  // the old current element stays current
    EXPECT_EQ(list.Length(), 4);
    EXPECT_EQ(Values(list), (Ints{1, 2, 3, 4}));
    EXPECT_EQ(other.Length(), 0);
    EXPECT_TRUE(other.IsHead());
    EXPECT_TRUE(other.IsEnd());
    other.Append(new int(5));  // still usable
    EXPECT_EQ(Values(other), Ints{5});
}

TEST(SList, ArraysCopiesAndReverse) {
    int values[] = {1, 2, 3};
    int* pointers[] = {&values[0], &values[1], &values[2]};
    SList<int> list;
    // Appending an array of three leaves the cursor at the end.
    list.Append(pointers, 3);
    EXPECT_TRUE(list.IsEnd());
    SList<int> shared;
    shared.Append(&values[2]);
    // Append of a list copies its pointers and leaves the source list intact.
    shared.Append(list);  // both point to the same elements
    EXPECT_EQ(Values(shared), (Ints{3, 1, 2, 3}));
    EXPECT_EQ(list.Length(), 3);
    // Copy replaces the contents, first with two array pointers, then with list's three.
    shared.Copy(pointers, 2);
    EXPECT_EQ(Values(shared), (Ints{1, 2}));
    shared.Copy(list);
    EXPECT_EQ(shared.Length(), 3);
    // CopyToArray returns a new[] array of the element pointers, which the caller frees with
    // delete[].
    int** array = list.CopyToArray();
    EXPECT_EQ(array[0], &values[0]);
    EXPECT_EQ(array[2], &values[2]);
    delete[] array;

    // Reverse is checked on three, one and zero elements.
    list.Reverse();
    EXPECT_EQ(Values(list), (Ints{3, 2, 1}));
    SList<int> one;
    one.Append(&values[0]);
    one.Reverse();
    EXPECT_EQ(Values(one), Ints{1});
    SList<int> none;
    none.Reverse();
    EXPECT_EQ(none.Length(), 0);
    EXPECT_TRUE(none.IsEnd());
}
