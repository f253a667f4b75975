/*
 * Counts heap allocations, mutex and rwlock locks, and read and write calls made on a thread while
 * a Watching object lives on it. It does this by replacing those C library functions with
 * default-visibility versions that count and then forward. A thread_local flag turns counting on
 * per thread, while the totals are process-wide atomics that counts() reads and reset() zeroes.
 * countOnlyFrom limits counting to calls that have a stack frame in a module whose file name
 * contains the given text. Under AddressSanitizer, allocations are counted through its malloc hook
 * instead of by replacing malloc.
 */
#include "AudioThreadWatch.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#include <cstring>

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <sys/types.h>

namespace
{
// Watching objects do not nest: the first one destroyed turns watching off for the thread.
thread_local bool watched = false;
// The counters are incremented with relaxed order, since only their totals are read.
std::atomic<int> allocations{ 0 };
std::atomic<int> locks{ 0 };
std::atomic<int> inputOutput{ 0 };

// Null means every watched call counts, whatever its caller.
std::atomic<const char*> attributedModule{ nullptr };
// Set during the stack walk, so that calls backtrace and dladdr make back into these functions
// return false instead of recursing.
thread_local bool walkingStack = false;

bool calledFromAttributedModule()
{
    const auto* module = attributedModule.load();

    if (module == nullptr)
        return true;

    // The stack walk itself may allocate the first time; that is never counted.
    if (walkingStack)
        return false;

    walkingStack = true;
    void* frames[128];
    // Only the innermost 128 frames are searched.
    const auto depth = backtrace (frames, 128);
    auto found = false;

    for (int i = 0; i < depth && !found; ++i)
    {
        Dl_info info{};
        // The match is a substring of the loaded object's path, so "libfoo" also matches
        // "libfoo2.so".
        found = dladdr (frames[i], &info) != 0 && info.dli_fname != nullptr &&
                std::strstr (info.dli_fname, module) != nullptr;
    }

    walkingStack = false;
    return found;
}

void countIfWatched (std::atomic<int>& counter)
{
    if (watched && calledFromAttributedModule())
        counter.fetch_add (1, std::memory_order_relaxed);
}

template <typename Function> Function nextSymbol (const char* name)
{
    // RTLD_NEXT finds the next definition after this module in lookup order, so the call forwards
    // past this file's own definition.
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

namespace audio_thread_watch
{
Watching::Watching()
{
    watched = true;
}

Watching::~Watching()
{
    watched = false;
}

void countOnlyFrom (const char* moduleName)
{
    // The first backtrace loads the unwinder, which allocates: done here, before anything is
    // watched, rather than inside the first watched call.
    void* frames[4];
    backtrace (frames, 4);
    attributedModule = moduleName;
}

void reset()
{
    // Reset runs from the caller's thread; counts from other threads can land between it and
    // counts().
    allocations = locks = inputOutput = 0;
}

Counts counts()
{
    return { allocations.load(), locks.load(), inputOutput.load() };
}
} // namespace audio_thread_watch

// Default visibility, so that a plug-in loaded into the program calls these too.
#define QUENDREL_HOOK __attribute__ ((visibility ("default")))

// Under AddressSanitizer its runtime owns the allocator and tells a hook of every allocation,
// the plug-in's included, instead.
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
// Installed by a static initialiser at load time. The free hook does nothing, since only
// allocations are counted.
const int allocationHookInstalled = __sanitizer_install_malloc_and_free_hooks (
    [] (const volatile void*, size_t) { countIfWatched (allocations); }, [] (const volatile void*) {});
}
#else
extern "C"
{
    // glibc's own entry points are called directly, so the replacements never resolve back to
    // themselves.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);

    QUENDREL_HOOK void* malloc (size_t size)
    {
        countIfWatched (allocations);
        return __libc_malloc (size);
    }

    QUENDREL_HOOK void* calloc (size_t count, size_t size)
    {
        countIfWatched (allocations);
        return __libc_calloc (count, size);
    }

    QUENDREL_HOOK void* realloc (void* pointer, size_t size)
    {
        countIfWatched (allocations);
        return __libc_realloc (pointer, size);
    }

    QUENDREL_HOOK void* aligned_alloc (size_t alignment, size_t size)
    {
        countIfWatched (allocations);
        // aligned_alloc forwards to memalign, with the same alignment and size.
        return __libc_memalign (alignment, size);
    }

    QUENDREL_HOOK void* memalign (size_t alignment, size_t size)
    {
        countIfWatched (allocations);
        return __libc_memalign (alignment, size);
    }

    QUENDREL_HOOK int posix_memalign (void** result, size_t alignment, size_t size)
    {
        countIfWatched (allocations);
        *result = __libc_memalign (alignment, size);
        // A single allocation is counted, and a null result is reported as ENOMEM, the failure
        // code posix_memalign returns.
        return *result != nullptr ? 0 : ENOMEM;
    }
}
#endif

extern "C"
{
    QUENDREL_HOOK int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        // The next definition is looked up on the first call and kept in a function-local static.
        static auto next = nextSymbol<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
        countIfWatched (locks);
        return next (mutex);
    }

    QUENDREL_HOOK int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        static auto next = nextSymbol<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
        countIfWatched (locks);
        return next (mutex);
    }

    QUENDREL_HOOK int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
    {
        static auto next = nextSymbol<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
        countIfWatched (locks);
        return next (lock);
    }

    QUENDREL_HOOK int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
    {
        static auto next = nextSymbol<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
        countIfWatched (locks);
        return next (lock);
    }

    // Declared here too, since nothing this file includes declares them.
    ssize_t write (int, const void*, size_t);
    ssize_t read (int, void*, size_t);

    QUENDREL_HOOK ssize_t write (int fd, const void* data, size_t size)
    {
        static auto next = nextSymbol<ssize_t (*) (int, const void*, size_t)> ("write");
        // Every write on a watched thread counts, output to stderr included.
        countIfWatched (inputOutput);
        return next (fd, data, size);
    }

    QUENDREL_HOOK ssize_t read (int fd, void* data, size_t size)
    {
        static auto next = nextSymbol<ssize_t (*) (int, void*, size_t)> ("read");
        countIfWatched (inputOutput);
        return next (fd, data, size);
    }
}
