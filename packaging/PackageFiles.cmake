# Writes the package's text files into OUTPUT_DIR: the maintainer script, the lintian overrides,
# the manual page and changelog (compressed as Debian wants them), the copyright file, and
# preset-folders.cmake for the install step. Where the presets go is what the built preset
# writer answers, the same answer the plug-in gives itself.
#
# cmake -DWRITER=... -DSOURCE_DIR=... -DOUTPUT_DIR=... -DQUENDREL_VERSION=... -DQUENDREL_SITE_URL=...
#       -DFONT_LICENSE=... -DFONT_FILE=... -P PackageFiles.cmake
execute_process(COMMAND "${WRITER}" --print-install-folders
    OUTPUT_VARIABLE folders RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${WRITER} --print-install-folders failed: ${result}")
endif()
string(REPLACE "\n" ";" folders "${folders}")
list(LENGTH folders count)
if(NOT count EQUAL 2)
    message(FATAL_ERROR "expected the factory and artists folders, got '${folders}'")
endif()
list(GET folders 0 QUENDREL_FACTORY_FOLDER)
list(GET folders 1 QUENDREL_ARTISTS_FOLDER)

# Both lie in the Presets folder of the application-data folder, which also holds the index.
get_filename_component(presets_folder "${QUENDREL_FACTORY_FOLDER}" DIRECTORY)
get_filename_component(QUENDREL_APPLICATION_DATA_FOLDER "${presets_folder}" DIRECTORY)
if(NOT QUENDREL_FACTORY_FOLDER STREQUAL "${presets_folder}/Factory"
   OR NOT QUENDREL_ARTISTS_FOLDER STREQUAL "${presets_folder}/Artists"
   OR NOT presets_folder STREQUAL "${QUENDREL_APPLICATION_DATA_FOLDER}/Presets"
   OR NOT QUENDREL_APPLICATION_DATA_FOLDER MATCHES "^/opt/[^']+$")
    message(FATAL_ERROR "unexpected preset folders: ${QUENDREL_FACTORY_FOLDER}, ${QUENDREL_ARTISTS_FOLDER}")
endif()
string(REGEX REPLACE "^/(opt/[^/]+)/.*" "\\1/*" QUENDREL_OPT_PATTERN "${QUENDREL_APPLICATION_DATA_FOLDER}")

# The font's own stanza from its Debian copyright file, which carries the licence's full text.
file(READ "${FONT_LICENSE}" font_copyright)
if(NOT font_copyright MATCHES "\nFiles: \\*\n(Copyright: [^\n]*\nLicense: OFL-1.1\n( [^\n]*\n)+)")
    message(FATAL_ERROR "no OFL-1.1 stanza for all files in ${FONT_LICENSE}")
endif()
string(STRIP "${CMAKE_MATCH_1}" font_stanza)
set(QUENDREL_FONT_STANZA "Files: fonts-dseg/${FONT_FILE}\n${font_stanza}")

configure_file("${SOURCE_DIR}/postrm.in" "${OUTPUT_DIR}/postrm" @ONLY)
configure_file("${SOURCE_DIR}/lintian-overrides.in" "${OUTPUT_DIR}/lintian-overrides" @ONLY)
configure_file("${SOURCE_DIR}/copyright.in" "${OUTPUT_DIR}/copyright" @ONLY)
configure_file("${SOURCE_DIR}/quendrel.1.in" "${OUTPUT_DIR}/quendrel.1" @ONLY)

foreach(pair "quendrel.1;${OUTPUT_DIR}/quendrel.1" "changelog;${SOURCE_DIR}/changelog")
    list(GET pair 0 name)
    list(GET pair 1 source)
    execute_process(COMMAND gzip -9n -c "${source}" OUTPUT_FILE "${OUTPUT_DIR}/${name}.gz" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "gzip ${source} failed")
    endif()
endforeach()

file(WRITE "${OUTPUT_DIR}/preset-folders.cmake"
    "set(QUENDREL_FACTORY_FOLDER \"${QUENDREL_FACTORY_FOLDER}\")\n"
    "set(QUENDREL_ARTISTS_FOLDER \"${QUENDREL_ARTISTS_FOLDER}\")\n")
