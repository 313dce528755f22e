#include "render/pool/strip_pool.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace render {
namespace {

// Every strip runs once per run, on all the pool's threads at once, and all of them have
// finished when run returns: what they wrote is there to read, and what they read was
// written before (a ThreadSanitizer build checks both). Runs follow one another on the same
// threads. The first strips of each run, one for each thread, wait until all of them have
// begun: a thread that holds one can take no other meanwhile, so they can only all begin
// on threads of their own, running together. A pool that ran them one after another would
// hold the first until the wait gives up, which fails the test rather than hanging it.
TEST(StripPool, RunsEveryStripOnceAndReturnsWhenAllAreDone) {
    StripPool pool(4);
    ASSERT_EQ(pool.width(), 4);
    const int together = pool.width();
    std::vector<int> input(64), output(64, 0);
    for (int round = 0; round < 200; ++round) {
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = round * 100 + int(i);
        std::mutex m;
        std::condition_variable all_begun;
        int begun = 0;
        bool gave_up = false;
        std::set<std::thread::id> threads;
        pool.run(int(input.size()), [&](int i) {
            output[std::size_t(i)] += input[std::size_t(i)];
            std::unique_lock lock(m);
            threads.insert(std::this_thread::get_id());
            if (i >= together) return;
            if (++begun == together) all_begun.notify_all();
            // Far longer than a worker takes to wake on a loaded machine.
            if (!all_begun.wait_for(lock, std::chrono::seconds(20),
                                    [&] { return begun == together; }))
                gave_up = true;
        });
        ASSERT_FALSE(gave_up) << "round " << round << ": the first strips did not run together";
        EXPECT_EQ(threads.size(), std::size_t(together)) << "round " << round;
    }
    for (std::size_t i = 0; i < output.size(); ++i)
        EXPECT_EQ(output[i], 200 * int(i) + 100 * (199 * 200 / 2));
}

// Paints from two threads at once take turns: each run sees its own strips alone.
TEST(StripPool, RunsFromTwoThreadsTakeTurns) {
    StripPool pool(3);
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    auto paint = [&] {
        for (int round = 0; round < 100; ++round) {
            std::vector<int> mine(8, 0);
            pool.run(8, [&](int i) {
                if (inside.fetch_add(1) >= pool.width()) overlapped = true;
                ++mine[std::size_t(i)];
                inside.fetch_sub(1);
            });
            for (const int n : mine)
                ASSERT_EQ(n, 1);
        }
    };
    std::thread other(paint);
    paint();
    other.join();
    EXPECT_FALSE(overlapped);
}

// A pool of one thread has none of its own: the caller runs every strip.
TEST(StripPool, OfOneRunsOnTheCaller) {
    StripPool pool(1);
    EXPECT_EQ(pool.width(), 1);
    std::vector<std::thread::id> ran;
    pool.run(3, [&](int) { ran.push_back(std::this_thread::get_id()); });
    EXPECT_EQ(ran, std::vector<std::thread::id>(3, std::this_thread::get_id()));
}

// A strip that throws, as one whose memory runs out, does not end the program on the
// thread that ran it: the run throws once every strip has returned, on the thread that
// asked for it, and the pool runs the next one as before.
TEST(StripPool, AStripThatThrowsThrowsFromTheRun) {
    StripPool pool(4);
    std::atomic<int> ran{0};
    EXPECT_THROW(pool.run(32,
                          [&](int i) {
                              ++ran;
                              if (i % 5 == 1) throw std::bad_alloc();
                          }),
                 std::bad_alloc);
    EXPECT_EQ(ran.load(), 32);
    std::vector<int> done(16, 0);
    pool.run(16, [&](int i) { ++done[std::size_t(i)]; });
    EXPECT_EQ(done, std::vector<int>(16, 1));
}

struct Limits {
    const char* what;
    int processors;
    rlim_t processes, address_space;
    int threads;
};

// The shared pool takes a thread a processor, up to eight, and leaves room within the
// system's limits: a limit on processes keeps ten threads for the rest of the program, one
// on address space gives the pool's stacks an eighth of it.
TEST(StripPool, TakesWhatTheMachineAndTheLimitsAllow) {
    constexpr rlim_t kNone = RLIM_INFINITY, kMiB = 1 << 20;
    constexpr std::size_t kStack = 2 * kMiB;
    for (const Limits& c : {
             Limits{"one processor", 1, kNone, kNone, 1},
             Limits{"four processors", 4, kNone, kNone, 4},
             Limits{"sixteen processors", 16, kNone, kNone, 8},
             Limits{"8 processes", 16, 8, kNone, 1},
             Limits{"13 processes", 16, 13, kNone, 4},
             Limits{"512 MiB", 16, kNone, 512 * kMiB, 8},
             Limits{"64 MiB", 16, kNone, 64 * kMiB, 5},
             Limits{"16 MiB", 16, kNone, 16 * kMiB, 2},
         }) {
        EXPECT_EQ(StripPool::threads_for(c.processors, c.processes, c.address_space, kStack),
                  c.threads)
            << c.what;
    }
}

// Where the system lets fewer threads start than asked for, the pool starts those it may
// and runs every strip on them. A user with no other process here gets a limit of three.
TEST(StripPool, StartsTheThreadsThatTheSystemAllows) {
    if (geteuid() != 0) GTEST_SKIP() << "the limit holds only for a user of the test's own";
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "ThreadSanitizer starts no thread in a child of a process with threads";
#endif
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kOwnUser = 23457;  // a user that no process of the machine runs as
        const rlimit three = {3, 3};
        if (setgid(kOwnUser) != 0 || setuid(kOwnUser) != 0 || setrlimit(RLIMIT_NPROC, &three))
            _exit(10);
        StripPool pool(8);
        if (pool.width() != 3) _exit(20 + pool.width());
        std::atomic<int> ran{0};
        pool.run(40, [&](int) { ++ran; });
        _exit(ran.load() == 40 ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "20 + the width, or the step that failed";
}

}  // namespace
}  // namespace render
