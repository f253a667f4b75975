# ccache, when present. The base folder makes paths inside the source tree relative, so a fresh
# clone in another folder (as CI makes) reuses the objects compiled before, JUCE's above all.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(QUENDREL_CCACHE_LAUNCHER
        "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1 "${CCACHE_PROGRAM}")
    set(CMAKE_C_COMPILER_LAUNCHER ${QUENDREL_CCACHE_LAUNCHER} CACHE STRING "" FORCE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${QUENDREL_CCACHE_LAUNCHER} CACHE STRING "" FORCE)
endif()
