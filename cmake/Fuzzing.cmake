# The libFuzzer programs (tests/fuzz), built in a sanitizer tree configured with clang and
# QUENDREL_FUZZING=ON (the Makefile's build-sanitizers). Everything in that tree, JUCE's static
# library included, carries libFuzzer's coverage hooks, so the fuzzer steers by JUCE's code as
# well as ours; only the fuzz programs link libFuzzer's main. Unless QUENDREL_SANITIZE says
# otherwise, the tree also gets the address and undefined-behaviour sanitizers.
option(QUENDREL_FUZZING "Build the libFuzzer programs; needs clang and a build tree of its own" OFF)
set(QUENDREL_FUZZ_SECONDS 60 CACHE STRING "How long each fuzz program's ctest entry fuzzes after replaying its corpus")

if(QUENDREL_FUZZING)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "QUENDREL_FUZZING needs clang: CC=clang CXX=clang++ cmake ...")
    endif()
    if(NOT QUENDREL_SANITIZE)
        set(QUENDREL_SANITIZE address,undefined)
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# quendrel_add_fuzzer(name sources... CORPUS folder [DICTIONARY file] [OPTIONS libFuzzer options...]):
# a fuzz program and two ctest entries, labelled "fuzz": Fuzz.<name>.Corpus replays every file of
# the committed corpus folder (a crash found once is added there and stays a regression case),
# and Fuzz.<name>.Fuzzing fuzzes from that corpus for QUENDREL_FUZZ_SECONDS, with libFuzzer's
# dictionary when one is given and the extra options. New inputs and crash files go to the build
# tree, never into the committed corpus. The programs' scratch folders go to a RAM disk when
# there is one, since every preset save syncs the disk. Link the code under test with
# target_link_libraries.
function(quendrel_add_fuzzer name)
    cmake_parse_arguments(FUZZ "" "CORPUS;DICTIONARY" "OPTIONS" ${ARGN})
    if(NOT FUZZ_CORPUS)
        message(FATAL_ERROR "quendrel_add_fuzzer(${name}): CORPUS <folder> is required")
    endif()
    get_filename_component(corpus "${FUZZ_CORPUS}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set(dictionary)
    if(FUZZ_DICTIONARY)
        get_filename_component(dictionary "${FUZZ_DICTIONARY}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        set(dictionary "-dict=${dictionary}")
    endif()

    add_executable(${name} ${FUZZ_UNPARSED_ARGUMENTS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    quendrel_configure_target(${name})

    set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}.run")
    file(MAKE_DIRECTORY "${work}/corpus" "${work}/crashes")
    add_test(NAME Fuzz.${name}.Corpus COMMAND ${name} -runs=0 "${corpus}")
    add_test(NAME Fuzz.${name}.Fuzzing
             COMMAND ${name} -max_total_time=${QUENDREL_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
                     -print_final_stats=1 -artifact_prefix=${work}/crashes/ ${dictionary} ${FUZZ_OPTIONS}
                     "${work}/corpus" "${corpus}")
    math(EXPR limit "${QUENDREL_FUZZ_SECONDS} + 300")
    set_tests_properties(Fuzz.${name}.Corpus Fuzz.${name}.Fuzzing PROPERTIES LABELS fuzz)
    set_tests_properties(Fuzz.${name}.Fuzzing PROPERTIES TIMEOUT ${limit} DEPENDS Fuzz.${name}.Corpus)
    if(IS_DIRECTORY /dev/shm)
        set_tests_properties(Fuzz.${name}.Corpus Fuzz.${name}.Fuzzing PROPERTIES ENVIRONMENT TMPDIR=/dev/shm)
    endif()
endfunction()
