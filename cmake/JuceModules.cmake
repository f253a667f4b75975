# One static library of JUCE modules per build tree, shared by the plug-in, the tests and the
# tools. JUCE's module targets are INTERFACE libraries that add their .cpp files to every
# consumer; linking them PRIVATE here compiles those files once, and the include folders and
# definitions are re-exported so consumers see the same headers and settings.

find_package(PkgConfig REQUIRED)
# Debian's JUCE does not bundle these; any target that uses juce_core, juce_graphics or
# juce_audio_formats must link them.
pkg_check_modules(DEBIAN_JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    libcurl flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)

function(quendrel_add_juce_library target)
    add_library(${target} STATIC)

    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_audio_processors
            juce::juce_dsp
            juce::juce_gui_extra
        PUBLIC
            juce::juce_recommended_config_flags
            PkgConfig::DEBIAN_JUCE_SYSTEM_LIBS)

    target_compile_definitions(${target}
        PUBLIC
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=1
            JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_STRICT_REFCOUNTEDPOINTER=1
            JUCE_MODAL_LOOPS_PERMITTED=0
            # The format-host tests load our VST3 and LV2 through JUCE's own hosting classes.
            JUCE_PLUGINHOST_VST3=1
            JUCE_PLUGINHOST_LV2=1
        INTERFACE
            $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)

    target_include_directories(${target}
        INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
endfunction()
