# A fuzzing build is a tree of its own, configured with clang:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQUENDREL_FUZZING=ON
# Everything compiled in it, JUCE's static library included, carries libFuzzer's coverage hooks
# and the address and undefined-behaviour sanitizers, so a fault inside JUCE is caught where it
# happens. The fuzz programs (tests/fuzz) add libFuzzer's main when they link.
option(QUENDREL_FUZZING "Build the libFuzzer programs; needs clang and a build tree of its own" OFF)

if(QUENDREL_FUZZING)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        set(QUENDREL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
        add_compile_options(-fsanitize=fuzzer-no-link ${QUENDREL_SANITIZER_FLAGS} -fno-omit-frame-pointer -g)
        add_link_options(${QUENDREL_SANITIZER_FLAGS})
    else()
        message(WARNING "QUENDREL_FUZZING needs clang (CC=clang CXX=clang++); the fuzz programs are not built")
    endif()
endif()
