#include "render/raster/band_pool.h"

#include <QThread>
#include <algorithm>

namespace render {

// Up to eight bands: beyond that, a band of a full repaint grows too thin for its share of
// the items that cross it to pay for its thread. Qt counts the processors this process may
// run on, where the standard library counts the machine's: a program held to one core, as a
// container or taskset holds it, would otherwise cut every repaint into bands that one core
// takes in turn, each finding again what lies in it.
BandPool& BandPool::shared() {
    static BandPool pool(std::clamp(QThread::idealThreadCount(), 1, 8));
    return pool;
}

BandPool::BandPool(int threads) {
    for (int i = 1; i < threads; ++i)
        workers_.emplace_back([this] { serve(); });
}

BandPool::~BandPool() {
    {
        const std::lock_guard lock(lock_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

bool BandPool::take_one(std::unique_lock<std::mutex>& lock) {
    if (band_ == nullptr || next_ >= count_) return false;
    const int i = next_++;
    ++running_;
    const std::function<void(int)>& band = *band_;
    lock.unlock();
    band(i);
    lock.lock();
    --running_;
    if (next_ >= count_ && running_ == 0) done_.notify_all();
    return true;
}

void BandPool::serve() {
    std::unique_lock lock(lock_);
    std::uint64_t seen = 0;
    for (;;) {
        work_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        while (take_one(lock)) {
        }
    }
}

void BandPool::run(int count, const std::function<void(int)>& band) {
    const std::lock_guard turn(run_turn_);
    std::unique_lock lock(lock_);
    band_ = &band;
    next_ = 0;
    count_ = count;
    ++generation_;
    work_.notify_all();
    while (take_one(lock)) {
    }
    done_.wait(lock, [&] { return next_ >= count_ && running_ == 0; });
    band_ = nullptr;
}

}  // namespace render
