# A sanitizer build tree. QUENDREL_SANITIZE names the sanitizers that everything in the tree is
# compiled and linked with, JUCE's static library and the plug-in's shared objects included, so
# a fault inside JUCE that our code provokes is reported where it happens. No report is
# recovered from: the program stops at the first one. The Makefile makes two such trees with
# clang: build-sanitizers (address,undefined, with the fuzz programs) and build-tsan (thread).
set(QUENDREL_SANITIZE "" CACHE STRING
    "Sanitizers for everything built in this tree: address,undefined or thread (empty: none)")

# Configure such a tree as RelWithDebInfo: in Release, JUCE's -O3 would come after the -O1 below.
# -O1 and line tables keep the sanitized JUCE library quick to compile and to link, and reports
# still name every file and line.
if(QUENDREL_SANITIZE)
    add_compile_options(-fsanitize=${QUENDREL_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer
                        -O1 $<IF:$<CXX_COMPILER_ID:Clang>,-gline-tables-only,-g1>)
    add_link_options(-fsanitize=${QUENDREL_SANITIZE})

    # The runtimes' default options, compiled into every program of the tree, so a program run
    # by hand reports as it does under ctest (a *SAN_OPTIONS variable still overrides them).
    find_program(QUENDREL_SYMBOLIZER NAMES llvm-symbolizer-14 llvm-symbolizer REQUIRED)
    add_library(quendrel_sanitizer_options OBJECT "${PROJECT_SOURCE_DIR}/tools/sanitizers/SanitizerOptions.cpp")
    target_compile_definitions(quendrel_sanitizer_options PRIVATE
        QUENDREL_SYMBOLIZER="${QUENDREL_SYMBOLIZER}"
        QUENDREL_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tools/sanitizers")
endif()

# The checks that JUCE's own code breaks are compiled out of JUCE's library alone, file by file,
# as tools/sanitizers/ignorelist.txt says why. The list is named relative to the build tree,
# where the library compiles, so that every clone gives ccache the same command line; ccache
# hashes the list's contents under -fsanitize-blacklist, the older name of -fsanitize-ignorelist.
function(quendrel_sanitize_juce_library target)
    if(QUENDREL_SANITIZE)
        file(RELATIVE_PATH list "${CMAKE_CURRENT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}/tools/sanitizers/ignorelist.txt")
        target_compile_options(${target} PRIVATE -fsanitize-blacklist=${list})
    endif()
endfunction()

# Called for each of our targets by quendrel_configure_target.
function(quendrel_add_sanitizer_options target)
    get_target_property(type ${target} TYPE)
    if(QUENDREL_SANITIZE AND type STREQUAL "EXECUTABLE")
        target_link_libraries(${target} PRIVATE quendrel_sanitizer_options)
    endif()
endfunction()

# The plug-in's shared objects take the sanitizer runtime from the program that loads them, as
# clang leaves it out of shared objects, so they are linked without JUCE's --no-undefined. The
# LV2 manifest step loads the LV2, so it runs a sanitized build of JUCE's manifest program
# instead of Debian's plain one. Sets <out_var> to the manifest program's path.
function(quendrel_sanitize_plugin plugin out_var)
    if(NOT QUENDREL_SANITIZE)
        set(${out_var} "$<TARGET_FILE:juce::juce_lv2_helper>" PARENT_SCOPE)
        return()
    endif()

    get_target_property(modules ${plugin} JUCE_ACTIVE_PLUGIN_TARGETS)
    foreach(module IN LISTS modules)
        get_target_property(type ${module} TYPE)
        if(type STREQUAL "MODULE_LIBRARY")
            target_link_options(${module} PRIVATE -Wl,-z,undefs)
        endif()
    endforeach()

    get_target_property(module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    add_executable(quendrel_lv2_manifest_program
        "${module_path}/juce_audio_plugin_client/LV2/juce_LV2TurtleDumpProgram.cpp")
    target_link_libraries(quendrel_lv2_manifest_program PRIVATE ${CMAKE_DL_LIBS} quendrel_sanitizer_options)
    if(TARGET ${plugin}_LV2)
        add_dependencies(${plugin}_LV2 quendrel_lv2_manifest_program)
    endif()
    set(${out_var} "$<TARGET_FILE:quendrel_lv2_manifest_program>" PARENT_SCOPE)
endfunction()
