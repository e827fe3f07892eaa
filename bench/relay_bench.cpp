// The relay's round trip: from SetEvent in this process to the WM_COPYDATA that a real
// Orskel.exe delivers back to a window of this process. Prints the first signal of a settled
// relay, then the median and the 99th percentile over many later signals.
#include "bench/RelayHop.h"

#include <algorithm>
#include <cstdio>

int main()
{
    constexpr int kSignals = 2000;
    const relayhop::Times times = relayhop::Measure(2, kSignals, 50);
    std::vector<double> ms = times.later;
    if (ms.size() < static_cast<size_t>(kSignals)) {
        std::printf("relay round trip: signals stopped arriving after %zu\n", ms.size());
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p99 = ms[std::min(ms.size() - 1, (ms.size() * 99) / 100)];
    std::printf("first signal of a settled relay: %.3f ms\n", times.first);
    std::printf("signals: %zu, min %.3f ms, max %.3f ms\n", ms.size(), ms.front(), ms.back());
    std::printf("relay round trip: median %.3f ms, 99th percentile %.3f ms over %zu signals\n", median, p99, ms.size());
    return 0;
}
