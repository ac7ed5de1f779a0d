/*
 * Draws a text bar of rendered samples on stderr, overwriting one line with carriage returns.
 * finish blanks that line only if a bar was ever drawn.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace varnel12render
{
ProgressBar::ProgressBar (int64_t totalSamples)
    : total (std::max<int64_t> (totalSamples, 1)), enabled (isatty (STDERR_FILENO) != 0)
{
}

void ProgressBar::draw()
{
    if (! enabled || std::chrono::steady_clock::now() - start < std::chrono::seconds (2))
        return;

    constexpr int width = 40;
    const auto fraction = std::min (1.0, (double) done.load (std::memory_order_relaxed) / (double) total);
    const auto filled = (int) (fraction * width);

    std::fprintf (stderr, "\r[%.*s%*s] %3d%%", filled, "========================================", width - filled, "", (int) (fraction * 100.0));
    std::fflush (stderr);
    shown = true;
}

void ProgressBar::finish()
{
    if (shown)
        std::fprintf (stderr, "\r%60s\r", "");
}
} // namespace varnel12render
