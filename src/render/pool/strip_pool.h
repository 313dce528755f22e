#pragma once

#include <sys/resource.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include "base/mutex.h"

namespace render {

// The threads that paint the strips of large regions, started once and kept for the
// program's life: a paint hands them its strips and waits until all are done, which costs a
// wake-up of a thread that waits, not the start of a new one.
//
// It is written on the standard library rather than taken from QThreadPool because Qt's
// pool hands work over through Qt's own locks, which ThreadSanitizer cannot see into
// without a Qt built for it: every strip would look like a race with the paint that made it.
// Here the hand-over is a std::mutex, which it sees.
//
// What the calls of a run and the pool's threads share is guarded by one mutex, as the
// fields below say, where Clang's thread-safety analysis checks each access but those of the
// constructor and destructor, which it leaves unchecked. The list of workers is written only
// while the pool is made.
class StripPool {
  public:
    // The pool shared by every paint, started at its first use.
    static StripPool& shared();

    // How many strips the shared pool runs at once, with this many processors for the
    // program, under its limits on processes (RLIMIT_NPROC, which counts threads) and on
    // address space, where a thread's stack takes `stack` bytes.
    static int threads_for(int processors, rlim_t processes, rlim_t address_space,
                           std::size_t stack);

    // Starts threads - 1 threads of its own, or as many of them as the system lets it
    // start: a pool with fewer paints the same strips, more slowly.
    explicit StripPool(int threads);
    ~StripPool();
    StripPool(const StripPool&) = delete;
    StripPool& operator=(const StripPool&) = delete;

    // How many strips run at once: the pool's threads and the one that calls run.
    int width() const { return int(workers_.size()) + 1; }
    // Calls strip(i) for every i in [0, count), on the pool's threads and on this one, and
    // returns once every call has returned. Everything that strip reads must be settled
    // before: the calls start after this one has handed them over, and nothing they read
    // may change until it returns. One run at a time; others wait their turn. A strip that
    // throws, as where memory runs out, throws here once every strip has returned.
    void run(int count, const std::function<void(int)>& strip) EXCLUDES(run_turn_, lock_);

  private:
    void serve() EXCLUDES(lock_);
    // Takes the next strip of the current run and calls it, with the lock let go meanwhile;
    // false when none is left.
    bool take_one() REQUIRES(lock_);

    base::Mutex run_turn_;  // one run at a time
    base::Mutex lock_ ACQUIRED_AFTER(run_turn_);
    std::condition_variable work_, done_;
    const std::function<void(int)>* strip_ GUARDED_BY(lock_) = nullptr;
    int next_ GUARDED_BY(lock_) = 0;
    int count_ GUARDED_BY(lock_) = 0;
    int running_ GUARDED_BY(lock_) = 0;
    // Counts runs, so that a worker wakes once for each.
    std::uint64_t generation_ GUARDED_BY(lock_) = 0;
    bool stop_ GUARDED_BY(lock_) = false;
    // The first that a strip of the current run threw.
    std::exception_ptr failure_ GUARDED_BY(lock_);
    std::vector<std::thread> workers_;
};

}  // namespace render
