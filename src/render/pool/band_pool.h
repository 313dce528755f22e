#pragma once

#include <sys/resource.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace render {

// The threads that paint the bands of large regions, started once and kept for the
// program's life: a paint hands them its bands and waits until all are done, which costs a
// wake-up of a thread that waits, not the start of a new one.
//
// It is written on the standard library rather than taken from QThreadPool because Qt's
// pool hands work over through Qt's own locks, which ThreadSanitizer cannot see into
// without a Qt built for it: every band would look like a race with the paint that made it.
// Here the hand-over is a std::mutex, which it sees.
class BandPool {
  public:
    // The pool shared by every paint, started at its first use.
    static BandPool& shared();

    // How many bands the shared pool runs at once, with this many processors for the
    // program, under its limits on processes (RLIMIT_NPROC, which counts threads) and on
    // address space, where a thread's stack takes `stack` bytes.
    static int threads_for(int processors, rlim_t processes, rlim_t address_space,
                           std::size_t stack);

    // Starts threads - 1 threads of its own, or as many of them as the system lets it
    // start: a pool with fewer paints the same bands, more slowly.
    explicit BandPool(int threads);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    // How many bands run at once: the pool's threads and the one that calls run.
    int width() const { return int(workers_.size()) + 1; }
    // Calls band(i) for every i in [0, count), on the pool's threads and on this one, and
    // returns once every call has returned. Everything that band reads must be settled
    // before: the calls start after this one has handed them over, and nothing they read
    // may change until it returns. One run at a time; others wait their turn. A band that
    // throws, as where memory runs out, throws here once every band has returned.
    void run(int count, const std::function<void(int)>& band);

  private:
    void serve();
    // Takes the next band of the current run and calls it; false when none is left.
    bool take_one(std::unique_lock<std::mutex>& lock);

    std::mutex run_turn_;  // one run at a time
    std::mutex lock_;
    std::condition_variable work_, done_;
    const std::function<void(int)>* band_ = nullptr;
    int next_ = 0, count_ = 0, running_ = 0;
    std::uint64_t generation_ = 0;  // counts runs, so that a worker wakes once for each
    bool stop_ = false;
    std::exception_ptr failure_;  // the first that a band of the current run threw
    std::vector<std::thread> workers_;
};

}  // namespace render
