# JUCE's recommended warning set for our own targets; JUCE's sources are compiled without it.
function(quendrel_enable_warnings target)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags)
endfunction()

# Settings for every target built from our own sources.
function(quendrel_configure_target target)
    quendrel_enable_warnings(${target})
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    # Contracting a * b + c into one fused operation would change the preamp curves' results.
    target_compile_options(${target} PRIVATE -ffp-contract=off)
endfunction()
