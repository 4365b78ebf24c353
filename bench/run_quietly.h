#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Runs a program with its input and output on /dev/null; the wall time from spawn to exit, or
// a negative duration when it could not run or failed. For timing other clients beside ours.
// With BENCH_SHOW_ERRORS set, its standard error stays on ours, to see why a run failed.
std::chrono::steady_clock::duration RunQuietly(const std::vector<std::string>& arguments);

// The middle sample (0 for none): it resists the odd slow process start better than a mean.
inline double Median(std::vector<double> samples) {
    if (samples.empty())
        return 0;
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

// Times two runs, `a` and `b`, in turn; which goes first swaps on every call (`aFirst` carries
// the order), so that neither always meets the warmer caches.
template <class RunA, class RunB>
std::pair<std::chrono::steady_clock::duration, std::chrono::steady_clock::duration>
TimeInTurn(bool& aFirst, RunA a, RunB b) {
    std::chrono::steady_clock::duration aTime{}, bTime{};
    if (aFirst) {
        aTime = a();
        bTime = b();
    } else {
        bTime = b();
        aTime = a();
    }
    aFirst = !aFirst;
    return {aTime, bTime};
}

// Times several contenders once each, taking turns: each call starts with the next one (`turn`
// carries the order), so that none always meets the warmer caches. The times come back in the
// contenders' own order.
inline std::vector<std::chrono::steady_clock::duration>
TimeInRotation(std::size_t& turn,
               const std::vector<std::function<std::chrono::steady_clock::duration()>>& runs) {
    std::vector<std::chrono::steady_clock::duration> times(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::size_t which = (turn + i) % runs.size();
        times[which] = runs[which]();
    }
    ++turn;
    return times;
}
