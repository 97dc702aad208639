/*
 * Exercises ReadWriteLock on one thread through its value, setValue, read and mutate calls. It
 * then runs four reading threads against two writing threads to check that no reader ever sees a
 * half-applied mutation.
 */
#include "beacon/ReadWriteLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using beacon::ReadWriteLock;

TEST(ReadWriteLock, ReadsWritesAndMutatesInPlace)
{
    // The lock starts out holding a one-element list.
    ReadWriteLock<std::vector<std::string>> names({"1.0"});
    EXPECT_EQ(names.value(), std::vector<std::string>{"1.0"});
    names.setValue({"2.0", "3.0"});
    // mutate hands the lambda a mutable reference and returns whatever the lambda returns. Here
    // that is the removed front element "2.0", which leaves {"3.0"}.
    const auto removed = names.mutate([](std::vector<std::string>& list) {
        auto first = list.front();
        list.erase(list.begin());
        return first;
    });
    EXPECT_EQ(removed, "2.0");
    // read passes a const reference and returns the lambda's result: one element is left after the
    // removal.
    EXPECT_EQ(names.read([](const auto& list) { return list.size(); }), 1u);
    names.mutate([](auto& list) { list.push_back("4.0"); });
    EXPECT_EQ(names.value(), (std::vector<std::string>{"3.0", "4.0"}));
}

// Each mutate raises a and b together, so a copy taken by value() with a != b could only come from
// a read made partway through a mutation.
TEST(ReadWriteLock, ReadersSeeAMutationWholeOrNotAtAll)
{
    struct Pair {
        long a = 0;
        long b = 0;
    };
    ReadWriteLock<Pair> pair;
    std::atomic<bool> stop{false};
    std::atomic<long> torn{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                const Pair seen = pair.value();
                if (seen.a != seen.b)
                    ++torn;
                std::this_thread::yield(); // readers are preferred: leave the writers room

            }
        });
    std::vector<std::thread> writers;
    for (int i = 0; i < 2; ++i)
        writers.emplace_back([&] {
            // Two writers times 500 increments gives the 1000 checked at the end.
            for (int n = 0; n < 500; ++n)
                pair.mutate([](Pair& p) {
                    ++p.a;
                    ++p.b;
                });
        });
    for (auto& t : writers)
        t.join();
    // stop is set only after the writers have joined, so the readers keep sampling for the whole
    // write phase.
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(pair.value().a, 1000);
}
