# Compiler settings for every target built from our own sources (JUCE's sources are compiled
# without them): JUCE's recommended warnings, and no contraction of a * b + c into one fused
# operation, which would change the preamp curves' results.
function(quendrel_configure_target target)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags)
    target_compile_options(${target} PRIVATE -ffp-contract=off)
    quendrel_add_sanitizer_options(${target})
endfunction()
