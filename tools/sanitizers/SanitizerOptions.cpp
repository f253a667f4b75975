// The sanitizer runtimes read these when a program of a sanitizer tree starts. Every report
// stops the program with a full, symbolized stack, so a test that provokes one fails; the
// suppression file holds only what is JUCE's own, each with its reason.

#define QUENDREL_RUNTIME_OPTION extern "C" __attribute__ ((visibility ("default"), used)) const char*

QUENDREL_RUNTIME_OPTION __asan_default_options();
QUENDREL_RUNTIME_OPTION __ubsan_default_options();
QUENDREL_RUNTIME_OPTION __tsan_default_options();

#define QUENDREL_COMMON_OPTIONS "print_summary=1:external_symbolizer_path=" QUENDREL_SYMBOLIZER

QUENDREL_RUNTIME_OPTION __asan_default_options()
{
    return QUENDREL_COMMON_OPTIONS ":halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
                                   ":check_initialization_order=1:strict_init_order=1";
}

QUENDREL_RUNTIME_OPTION __ubsan_default_options()
{
    return QUENDREL_COMMON_OPTIONS ":halt_on_error=1:print_stacktrace=1:report_error_type=1";
}

QUENDREL_RUNTIME_OPTION __tsan_default_options()
{
    return QUENDREL_COMMON_OPTIONS ":halt_on_error=1:second_deadlock_stack=1"
                                   ":suppressions=" QUENDREL_SUPPRESSIONS "/tsan.supp";
}
