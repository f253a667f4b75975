# JUCE 7.0.5's plug-in wrappers allocate on the host's audio thread in two places that later
# JUCE versions fix. Each fix is a one-line change to a configure-time copy of JUCE's source
# in the build tree, used only by the wrapper target that needs it; the system's JUCE is never
# modified. Configuring fails if the line to change is not found exactly once, so a different
# JUCE cannot silently build unpatched.

# Copies `original` to `copy` with `old_line` replaced by `new_line`, rewriting the copy only
# when its contents change (so a reconfigure does not rebuild the wrapper).
function(_quendrel_copy_with_one_line_changed original copy old_line new_line)
    if(NOT EXISTS "${original}")
        message(FATAL_ERROR "Wrapper patch: ${original} does not exist")
    endif()

    file(READ "${original}" contents)
    string(FIND "${contents}" "${old_line}" first)
    string(FIND "${contents}" "${old_line}" last REVERSE)

    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR
            "Wrapper patch: expected exactly one '${old_line}' in ${original}. This JUCE differs "
            "from 7.0.5: check whether the wrapper still allocates there, then update or remove "
            "the patch in ${CMAKE_CURRENT_FUNCTION_LIST_FILE}.")
    endif()

    string(REPLACE "${old_line}" "${new_line}" patched "${contents}")

    set(existing "")
    if(EXISTS "${copy}")
        file(READ "${copy}" existing)
    endif()
    if(NOT existing STREQUAL patched)
        file(WRITE "${copy}" "${patched}")
    endif()

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
endfunction()

# The VST3 wrapper copies a channel mapping that holds a std::vector on every process call
# (`const auto mapping = map[busIndex];` in juce_VST3Common.h). The wrapper includes that
# header as <juce_audio_processors/format_types/juce_VST3Common.h>, through the include path,
# so a patched copy in a folder put first on the VST3 target's include path takes its place.
function(quendrel_build_vst3_wrapper_without_allocation vst3_target)
    get_target_property(modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
    set(overlay "${CMAKE_BINARY_DIR}/allocation-free-wrappers/vst3")
    set(header "juce_audio_processors/format_types/juce_VST3Common.h")

    _quendrel_copy_with_one_line_changed("${modules}/${header}" "${overlay}/${header}"
        "const auto mapping = map[busIndex];"
        "const auto& mapping = map[busIndex];")

    target_include_directories(${vst3_target} BEFORE PRIVATE "${overlay}")
endfunction()

# The LV2 wrapper resizes its audio buffer to each call's length keeping the old contents,
# which reallocates whenever a call is longer than the one before, even below the prepared
# maximum. The contents need not be kept (the inputs are copied in right after), and without
# keeping them the buffer reuses its storage. The wrapper's source is included by a path
# relative to the module's own file, so the module's LV2 source file and the file it includes
# are both copied, and the copy replaces the original as the source of JUCE's LV2 wrapper
# target (the plug-in's LV2 target is its only user).
function(quendrel_build_lv2_wrapper_without_allocation)
    get_target_property(modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(client "${modules}/juce_audio_plugin_client")
    set(overlay "${CMAKE_BINARY_DIR}/allocation-free-wrappers/lv2/juce_audio_plugin_client")

    # The module's file is copied unchanged; the check makes sure it still includes the
    # wrapper by that relative path, which then finds the patched copy beside it.
    _quendrel_copy_with_one_line_changed("${client}/juce_audio_plugin_client_LV2.cpp"
        "${overlay}/juce_audio_plugin_client_LV2.cpp"
        "#include \"LV2/juce_LV2_Client.cpp\""
        "#include \"LV2/juce_LV2_Client.cpp\"")
    _quendrel_copy_with_one_line_changed("${client}/LV2/juce_LV2_Client.cpp"
        "${overlay}/LV2/juce_LV2_Client.cpp"
        "audio.setSize (audio.getNumChannels(), static_cast<int> (numSteps), true, false, true);"
        "audio.setSize (audio.getNumChannels(), static_cast<int> (numSteps), false, false, true);")

    set_property(TARGET juce_audio_plugin_client_LV2 PROPERTY
        INTERFACE_SOURCES "${overlay}/juce_audio_plugin_client_LV2.cpp")
endfunction()
