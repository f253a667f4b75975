#pragma once

#include <ctime>

// The CPU time the calling thread has used, in seconds: what a thread costs, whatever else the
// machine runs meanwhile.
inline double threadCpuSeconds() noexcept
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}
