#include "render/pool/strip_pool.h"

#include <pthread.h>

#include <QThread>
#include <algorithm>
#include <system_error>
#include <utility>

namespace render {

// Up to eight strips: beyond that, a strip of a full repaint grows too thin for its share of
// the items that cross it to pay for its thread. Qt counts the processors this process may
// run on, where the standard library counts the machine's: a program held to one core, as a
// container or taskset holds it, would otherwise cut every repaint into strips that one core
// takes in turn, each finding again what lies in it.
constexpr int kMostStrips = 8;

// Threads that the program needs besides the pool's, counted against a limit on processes:
// the event loop's, Qt's reader of the display and its bus connection, the save dialog's
// reader of folders and the one thread of Qt's own pool that start-up leaves it where
// processes are limited, with as many again to spare. Each of them that cannot start
// costs a part of the program, where a strip thread that cannot costs speed only.
constexpr rlim_t kOtherThreads = 10;

// The share of a limited address space that the pool's stacks may take, so that the
// pictures that a paint or a save makes, the dialog and Qt's threads have the rest.
constexpr rlim_t kStackShare = 8;

int StripPool::threads_for(int processors, rlim_t processes, rlim_t address_space,
                           std::size_t stack) {
    rlim_t threads = rlim_t(std::clamp(processors, 1, kMostStrips));
    if (processes != RLIM_INFINITY) {
        threads = std::min(threads, processes > kOtherThreads ? processes - kOtherThreads + 1 : 1);
    }
    if (address_space != RLIM_INFINITY && stack > 0) {
        threads = std::min(threads, address_space / kStackShare / stack + 1);
    }
    return int(std::max<rlim_t>(threads, 1));
}

StripPool& StripPool::shared() {
    static StripPool pool([] {
        rlimit processes = {RLIM_INFINITY, RLIM_INFINITY}, space = processes;
        getrlimit(RLIMIT_NPROC, &processes);
        getrlimit(RLIMIT_AS, &space);
        std::size_t stack = 0;
        pthread_attr_t defaults;
        if (pthread_getattr_default_np(&defaults) == 0) {
            pthread_attr_getstacksize(&defaults, &stack);
            pthread_attr_destroy(&defaults);
        }
        return threads_for(QThread::idealThreadCount(), processes.rlim_cur, space.rlim_cur, stack);
    }());
    return pool;
}

StripPool::StripPool(int threads) {
    for (int i = 1; i < threads; ++i) {
        try {
            workers_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            break;  // the system lets no more threads start: the ones there paint
        }
    }
}

StripPool::~StripPool() {
    {
        const base::MutexLock lock(lock_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

bool StripPool::take_one() {
    if (strip_ == nullptr || next_ >= count_) return false;
    const int i = next_++;
    ++running_;
    const std::function<void(int)>& strip = *strip_;
    lock_.unlock();
    std::exception_ptr failure;
    try {
        strip(i);
    } catch (...) {
        failure = std::current_exception();
    }
    lock_.lock();
    if (failure && !failure_) failure_ = failure;
    --running_;
    if (next_ >= count_ && running_ == 0) done_.notify_all();
    return true;
}

// The waits are loops of their own rather than a condition variable's wait with a predicate:
// the analysis cannot see that the predicate runs with the lock held.
void StripPool::serve() {
    const base::MutexLock lock(lock_);
    std::uint64_t seen = 0;
    for (;;) {
        while (!stop_ && generation_ == seen)
            lock_.wait(work_);
        if (stop_) return;
        seen = generation_;
        while (take_one()) {
        }
    }
}

void StripPool::run(int count, const std::function<void(int)>& strip) {
    const base::MutexLock turn(run_turn_);
    const base::MutexLock lock(lock_);
    strip_ = &strip;
    next_ = 0;
    count_ = count;
    ++generation_;
    work_.notify_all();
    while (take_one()) {
    }
    while (next_ < count_ || running_ > 0)
        lock_.wait(done_);
    strip_ = nullptr;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace render
