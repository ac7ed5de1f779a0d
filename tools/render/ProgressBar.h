#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace varnel12render
{
// Counts rendered samples from any thread; `draw` (one thread) shows a bar on stderr once a
// render has taken about two seconds, and only when stderr is a terminal.
class ProgressBar
{
public:
    explicit ProgressBar (int64_t totalSamples);

    void advance (int64_t samples) noexcept { done.fetch_add (samples, std::memory_order_relaxed); }
    void draw();
    void finish();

private:
    const int64_t total;
    std::atomic<int64_t> done { 0 };
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const bool enabled;
    bool shown = false;
};
} // namespace varnel12render
