// Array growth (32, then doubling) with its contents, removeAt, reset reuse,
// the stop on failed growth; the linked Stack.
#include "core/Array.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <sys/mman.h>

namespace {

struct Record {
    int id;
    float weight;
    char name[12];
};

Record record(int i)
{
    Record r{i, i * 0.5f, {}};
    r.name[0] = char('a' + i % 26);
    return r;
}

void expectRecords(const Array<Record> &array, unsigned count)
{
    ASSERT_EQ(array.getCount(), count);
    for (unsigned i = 0; i < count; ++i) {
        ASSERT_EQ(array[i].id, int(i));
        ASSERT_EQ(array[i].weight, i * 0.5f);
        ASSERT_EQ(array[i].name[0], char('a' + i % 26));
    }
}

TEST(ArrayGrowth, ThirtyTwoThenDoublingKeepingTheElements)
{
    Array<Record> array;
    EXPECT_EQ(array.getCapacity(), 0u);
    EXPECT_EQ(array.getData(), nullptr);
    struct Step {
        unsigned adds, capacity;
    } steps[] = {{1, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 128}, {300, 512}};
    unsigned added = 0;
    for (const Step &step : steps) {
        for (; added < step.adds; ++added)
            ASSERT_EQ(array.add(record(int(added))), added); // the index of the new element
        EXPECT_EQ(array.getCapacity(), step.capacity) << "after " << step.adds << " adds";
        expectRecords(array, added);
    }
}

TEST(ArrayGrowth, AddingOwnElementWhileGrowing)
{
    Array<Record> array;
    for (int i = 0; i < 32; ++i)
        array.add(record(i));
    array.add(array[5]); // the source moves with the storage
    EXPECT_EQ(array.getCapacity(), 64u);
    EXPECT_EQ(array[32].id, 5);
    EXPECT_EQ(array[32].name[0], 'f');
}

TEST(ArrayRemoveAt, KeepsTheOrderOfTheRest)
{
    struct Case {
        unsigned index;
        std::vector<int> expected;
    } cases[] = {
        {0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}, {3, {0, 1, 2}}, {1000, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        Array<int> array;
        for (int i = 0; i < 3; ++i)
            array.add(i);
        array.removeAt(c.index);
        std::vector<int> actual(array.getData(), array.getData() + array.getCount());
        EXPECT_EQ(actual, c.expected);
    }
}

TEST(ArrayReset, ReusesTheStorage)
{
    Array<const char *> array;
    for (int i = 0; i < 40; ++i)
        array.add("entry");
    const char *const *storage = array.getData();
    array.reset();
    EXPECT_EQ(array.getCount(), 0u);
    for (int i = 0; i < 64; ++i)
        array.add("again");
    EXPECT_EQ(array.getData(), storage);
    EXPECT_EQ(array.getCapacity(), 64u);
}

// An element so large that no storage for 32 of them can exist (32 x 8 TiB
// is more than a process can address): the add must stop the program with a
// message instead of writing anywhere. The one element passed is a real
// object, made in an inaccessible mapping of its size and never read.
struct Huge {
    char bytes[size_t(1) << 43];
};

TEST(ArrayGrowthDeathTest, ImpossibleGrowthStopsWithAMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    void *storage =
        mmap(nullptr, sizeof(Huge), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(MAP_FAILED, storage);
    const Huge *element = new (storage) Huge;

    // AddressSanitizer's allocator ends the process itself on a request beyond
    // its maximum unless told to return null, as the C library does; the death
    // test's child process reads the setting when it starts.
    const char *options = getenv("ASAN_OPTIONS");
    const std::string saved = options ? options : "";
    setenv("ASAN_OPTIONS", (saved + ":allocator_may_return_null=1").c_str(), 1);
    EXPECT_DEATH(
        {
            Array<Huge> array;
            array.add(*element);
        },
        "Array: cannot grow to 32 elements");
    if (options)
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    munmap(storage, sizeof(Huge));
}

TEST(StackTest, LastInFirstOut)
{
    Stack stack;
    stack.push(1);
    stack.push(2);
    EXPECT_EQ(stack.getCount(), 2);
    EXPECT_EQ(stack.pop(), 2);
    EXPECT_EQ(stack.pop(), 1);
    EXPECT_EQ(stack.getCount(), 0);

    for (int i = 0; i < 1000; ++i)
        stack.push(-i);
    for (int i = 999; i >= 500; --i)
        ASSERT_EQ(stack.pop(), -i);
    EXPECT_EQ(stack.getCount(), 500);
    // The remaining nodes are freed by the destructor (the leak checker of a
    // sanitizer build reports any that are not).
}

} // namespace
