#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace bench {

// What a run of events comes to: how many there were, and their mean, median and 99th
// percentile, in microseconds.
struct Summary {
    long events = 0;
    double mean_us = 0, median_us = 0, p99_us = 0;
};

// Per-event times, kept to give the median and the 99th percentile.
class Samples {
  public:
    void add(double us) { us_.push_back(us); }
    std::size_t size() const { return us_.size(); }
    double mean() const {
        double sum = 0;
        for (const double v : us_)
            sum += v;
        return us_.empty() ? 0 : sum / double(us_.size());
    }
    double quantile(double q) {
        if (us_.empty()) return 0;
        std::sort(us_.begin(), us_.end());
        const std::size_t i = std::size_t(std::ceil(q * double(us_.size()))) - (q > 0 ? 1 : 0);
        return us_[std::min(i, us_.size() - 1)];
    }
    Summary summary() { return {long(us_.size()), mean(), quantile(0.5), quantile(0.99)}; }

  private:
    std::vector<double> us_;
};

}  // namespace bench
