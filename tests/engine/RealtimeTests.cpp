#include "Parameters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <thread>

// Every heap allocation, mutex lock and file or socket read or write of this program goes
// through the hooks below. They count only on a thread that asked to be watched: the thread
// that plays the host's audio thread.
namespace
{
thread_local bool watched = false;
std::atomic<int> allocations{ 0 };
std::atomic<int> locks{ 0 };
std::atomic<int> inputOutput{ 0 };

void countIfWatched (std::atomic<int>& counter)
{
    if (watched)
        counter.fetch_add (1, std::memory_order_relaxed);
}

template <typename Function> Function nextSymbol (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

// Under AddressSanitizer its runtime owns the allocator, and tells a hook of every allocation
// instead.
#if defined(__SANITIZE_ADDRESS__)
#define QUENDREL_COUNT_ALLOCATIONS_BY_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENDREL_COUNT_ALLOCATIONS_BY_HOOK 1
#endif
#endif

#if QUENDREL_COUNT_ALLOCATIONS_BY_HOOK
#include <sanitizer/allocator_interface.h>

namespace
{
const int allocationHookInstalled = __sanitizer_install_malloc_and_free_hooks (
    [] (const volatile void*, size_t) { countIfWatched (allocations); }, [] (const volatile void*) {});
}
#else
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);

    void* malloc (size_t size)
    {
        countIfWatched (allocations);
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        countIfWatched (allocations);
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        countIfWatched (allocations);
        return __libc_realloc (pointer, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        countIfWatched (allocations);
        return __libc_memalign (alignment, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        countIfWatched (allocations);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        countIfWatched (allocations);
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }
}
#endif

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        static auto next = nextSymbol<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
        countIfWatched (locks);
        return next (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        static auto next = nextSymbol<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
        countIfWatched (locks);
        return next (mutex);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
    {
        static auto next = nextSymbol<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
        countIfWatched (locks);
        return next (lock);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
    {
        static auto next = nextSymbol<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
        countIfWatched (locks);
        return next (lock);
    }

    ssize_t write (int fd, const void* data, size_t size)
    {
        static auto next = nextSymbol<ssize_t (*) (int, const void*, size_t)> ("write");
        countIfWatched (inputOutput);
        return next (fd, data, size);
    }

    ssize_t read (int fd, void* data, size_t size)
    {
        static auto next = nextSymbol<ssize_t (*) (int, void*, size_t)> ("read");
        countIfWatched (inputOutput);
        return next (fd, data, size);
    }
}

using namespace testing_support;

namespace
{
struct WatchedCounts
{
    int allocations, locks, inputOutput;
};

// Runs the work on a thread of its own, like a host's audio thread; the work marks what is
// watched with Watching.
template <typename Work> WatchedCounts onAudioThread (Work&& work)
{
    allocations = locks = inputOutput = 0;
    std::thread audio (std::forward<Work> (work));
    audio.join();
    return { allocations.load(), locks.load(), inputOutput.load() };
}

struct Watching
{
    Watching() { watched = true; }
    ~Watching() { watched = false; }
};

struct Step
{
    const char* id;
    float value;
};

// Parameter changes between blocks that walk every route and stage of the chain.
const Step steps[] = {
    { ParamIDs::gainTube, 6.0f },    { ParamIDs::freqSolid, 11000.0f }, { ParamIDs::tubeSolo, 1.0f },
    { ParamIDs::mix, 0.0f },         { ParamIDs::solidSolo, 1.0f },     { ParamIDs::tubeSolo, 0.0f },
    { ParamIDs::inputSolid, 20.0f }, { ParamIDs::power, 0.0f },         { ParamIDs::power, 1.0f },
    { ParamIDs::solidSolo, 0.0f },   { ParamIDs::master, 0.0f },        { ParamIDs::master, 3.16f },
    { ParamIDs::trim, -10.0f },      { ParamIDs::qTube, 0.3f },         { ParamIDs::outputTube, 0.0f },
};
} // namespace

TEST (Realtime, HooksSeeWhatTheyAreMeantToCatch)
{
    const auto counts = onAudioThread (
        []
        {
            const Watching watching;
            // Built by JUCE's compiled code: clang leaves out an unused std::vector's allocation.
            juce::MemoryBlock grown (1000);
            std::mutex mutex;
            std::lock_guard<std::mutex> lock (mutex);
        });
    EXPECT_GT (counts.allocations, 0);
    EXPECT_GT (counts.locks, 0);
}

TEST (Realtime, ProcessBlockAllocatesLocksAndDoesNoInputOutputAfterTheFirstBlock)
{
    for (const auto& layout : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        TestProcessor processor;
        ASSERT_TRUE (processor->setBusesLayout ({ { layout }, { layout } }));
        processor->prepareToPlay (48000.0, 512);
        const auto channels = layout.size();

        juce::AudioBuffer<float> buffer (channels, 512);
        juce::MidiBuffer midi;
        fillSine (buffer, 440.0, 48000.0, 0.5f);
        processor->processBlock (buffer, midi);

        auto& parameters = processor->apvts;
        // Parameters change between blocks, as a host's automation does; only the blocks are
        // watched.
        const auto counts = onAudioThread (
            [&]
            {
                for (int round = 0; round < 3; ++round)
                    for (const auto& step : steps)
                    {
                        auto* parameter = parameters.getParameter (step.id);
                        parameter->setValueNotifyingHost (parameter->convertTo0to1 (step.value));

                        for (const auto numSamples : { 512, 1, 37, 0, 256 })
                        {
                            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, numSamples);
                            const Watching watching;
                            processor->processBlock (view, midi);
                        }
                    }
            });

        EXPECT_EQ (counts.allocations, 0) << layout.getDescription();
        EXPECT_EQ (counts.locks, 0) << layout.getDescription();
        EXPECT_EQ (counts.inputOutput, 0) << layout.getDescription();
    }
}
