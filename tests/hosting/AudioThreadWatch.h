#pragma once

// Every heap allocation, mutex lock and file or socket read or write of a program that links
// AudioThreadWatch.cpp goes through hooks that count it, but only on a thread that is being
// watched: the thread that plays the host's audio thread. A plug-in loaded into the program
// calls the same hooks.
namespace audio_thread_watch
{
struct Counts
{
    int allocations = 0, locks = 0, inputOutput = 0;
};

// Starts and stops watching the calling thread.
struct Watching
{
    Watching();
    ~Watching();
    Watching (const Watching&) = delete;
    Watching& operator= (const Watching&) = delete;
};

// From now on, count only what happens with a stack frame in a loaded module whose file name
// contains `moduleName` (the plug-in's binary), so a host's own work is not counted.
void countOnlyFrom (const char* moduleName);

// Counts since the last reset, over all threads while they were watched.
void reset();
Counts counts();
} // namespace audio_thread_watch
