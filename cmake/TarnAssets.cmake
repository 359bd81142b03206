# tarn_add_assets(): converts a game's images and data files into C arrays
# at build time and compiles them into a target.
#
#   tarn_add_assets(TARGET <target>
#                   [IMAGES <file.bmp>...]        converted by Bmp2Tarn
#                   [DATA <file>...]              converted by TarnComp
#                   [OPTIONS <option>...]         options of both tools, e.g. -l 1 -h 8
#                   [IMAGE_OPTIONS <option>...]   options of Bmp2Tarn only, e.g. -bm -o 1
#                   [DATA_OPTIONS <option>...]    options of TarnComp only
#                   [IMAGE_LZ_SEARCH <n>]         smallest LZ77 search for IMAGES (default 2)
#                   [DATA_LZ_SEARCH <n>]          smallest LZ77 search for DATA (default 1)
#                   [OUTPUT_DIRECTORY <dir>])     default: <binary dir>/tarn_assets/<target>
#
# Each asset becomes <OUTPUT_DIRECTORY>/<name>.c, where <name> is its file
# name without the last extension and must be a C identifier. The tools run
# with -s, so the arrays are named <name> plus the suffixes the tools add:
# TarnComp -l 1 on map.bin gives map_LZ; Bmp2Tarn -l 2 on title.bmp gives
# title_Palette and title_Char_LZ.
#
# Dependencies: a generated file depends on its asset, on the tool's
# executable and on the options it was made with, so the build converts an
# asset again when any of them changes, and only then; Make and Ninja run
# the conversions of a target in parallel.
#
# Alignment: the console's decompression routines read the header word at
# the source address rounded down to 4, and C does not align a const u8
# array (compilers optimising for size pack such arrays at any byte). Every
# generated file is therefore compiled through a small wrapper file that
# includes it with u8, u16 and u32 defined as macros that add an alignment
# of 4 (_Alignas(4), or __attribute__((aligned(4))) before C11). Its arrays
# are word-aligned whatever the optimisation level, compiler flags or link
# order. The generated file itself is not compiled on its own.
#
# Video memory: decompressing LZ77 straight into video memory stores 16-bit
# units, so a back-reference of distance 1 reads a byte that is not stored
# yet. For IMAGES, which are usually decompressed into video memory, any
# -l search below IMAGE_LZ_SEARCH (2) is raised to it, and -l alone gets it.
# Pass IMAGE_LZ_SEARCH 1 for images that are decompressed into work memory;
# pass DATA_LZ_SEARCH 2 for data (tile maps) that goes to video memory.
#
# Call it in the directory that creates the target; the project must enable
# the C language.

include_guard(GLOBAL)
if(CMAKE_VERSION VERSION_LESS 3.20)
  message(FATAL_ERROR "tarn_add_assets needs CMake 3.20 or later")
endif()
# The functions keep these policies wherever they are called from.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20...3.25)

set(_TARN_ASSETS_DIR "${CMAKE_CURRENT_LIST_DIR}")

# The number a tool reads from a word: blanks, one sign, then digits up to
# the first non-digit; no digits read 0.
function(_tarn_read_number out word)
  if(word MATCHES "^[ \t\r\n]*([+-]?)([0-9]+)")
    set(sign "${CMAKE_MATCH_1}")
    set(value "${CMAKE_MATCH_2}")
    string(REGEX REPLACE "^0+([0-9])" "\\1" value "${value}")
    string(LENGTH "${value}" digits)
    if(digits GREATER 9)
      set(value 999999999)  # far above any search distance
    endif()
    if(sign STREQUAL "-")
      set(value "-${value}")
    endif()
  else()
    set(value 0)
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Walks option words as the tool's scanner does (letters one by one; d, h, l
# take the next word when they accept it, O always, Bmp2Tarn's o always),
# refuses what would break the build's naming (-O, binary output, words that
# are no options) and raises the LZ77 search of -l to `min_search`.
function(_tarn_prepare_options out tool min_search)
  set(words ${ARGN})
  list(LENGTH words count)
  set(i 0)
  while(i LESS count)
    list(GET words ${i} word)
    if(NOT word MATCHES "^-")
      message(FATAL_ERROR "tarn_add_assets: \"${word}\" is no option for ${tool} "
                          "(each option word starts with -)")
    endif()
    math(EXPR next "${i} + 1")
    string(LENGTH "${word}" length)
    set(k 1)
    while(k LESS length)
      string(SUBSTRING "${word}" ${k} 1 letter)
      math(EXPR after "${k} + 1")
      set(following "")
      if(after LESS length)
        string(SUBSTRING "${word}" ${after} 1 following)
      endif()
      set(argument "")
      set(have_argument FALSE)
      if(next LESS count)
        list(GET words ${next} argument)
        set(have_argument TRUE)
      endif()
      _tarn_read_number(value "${argument}")
      if(letter STREQUAL "O")
        message(FATAL_ERROR "tarn_add_assets: -O is not allowed: the function names the output")
      elseif(letter STREQUAL "b" AND (tool STREQUAL "TarnComp" OR following STREQUAL "i"))
        message(FATAL_ERROR "tarn_add_assets: binary output (-b, -bi) cannot be compiled; "
                            "the function needs C source")
      elseif(letter STREQUAL "o" AND tool STREQUAL "Bmp2Tarn")
        if(have_argument)
          math(EXPR next "${next} + 1")
        endif()
      elseif(letter STREQUAL "d")
        if(have_argument AND (value EQUAL 8 OR value EQUAL 16))
          math(EXPR next "${next} + 1")
        endif()
      elseif(letter STREQUAL "h")
        if(have_argument AND (value EQUAL 4 OR value EQUAL 8))
          math(EXPR next "${next} + 1")
        endif()
      elseif(letter STREQUAL "l")
        if(have_argument AND NOT value EQUAL 0)
          # Values above 4096 and negative ones make every token a literal,
          # which is safe; only small searches are raised.
          if(value GREATER 0 AND value LESS min_search)
            list(REMOVE_AT words ${next})
            list(INSERT words ${next} "${min_search}")
          endif()
          math(EXPR next "${next} + 1")
        elseif(min_search GREATER 1)
          # -l without a number searches from 1: give it the number.
          if(next LESS count)
            list(INSERT words ${next} "${min_search}")
          else()
            list(APPEND words "${min_search}")
          endif()
          math(EXPR count "${count} + 1")
          math(EXPR next "${next} + 1")
        endif()
      endif()
      math(EXPR k "${k} + 1")
    endwhile()
    set(i ${next})
  endwhile()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# Adds one asset: the conversion, its wrapper and both files to the target.
function(_tarn_add_asset target tool header directory asset)
  get_filename_component(path "${asset}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(name "${path}" NAME_WLE)
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "tarn_add_assets: ${asset}: \"${name}\" cannot name a C array; "
                        "rename the file to a C identifier plus an extension")
  endif()
  get_filename_component(file_name "${path}" NAME)
  if(NOT file_name MATCHES "\\.")
    message(FATAL_ERROR "tarn_add_assets: ${asset}: the tools need a file name with an extension")
  endif()
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "tarn_add_assets: ${asset}: no such file")
  endif()
  get_property(names TARGET ${target} PROPERTY TARN_ASSET_NAMES)
  if(name IN_LIST names)
    message(FATAL_ERROR "tarn_add_assets: two assets of ${target} are named ${name}; "
                        "their arrays would clash")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY TARN_ASSET_NAMES ${name})

  set(generated "${directory}/${name}.c")
  set(wrapper "${directory}/aligned/${name}.c")
  set(stamp "${directory}/options/${name}.txt")
  # Rewritten only when the options change, so that a change reconverts.
  string(JOIN " " recorded ${tool} -s ${ARGN})
  file(CONFIGURE OUTPUT "${stamp}" CONTENT "${recorded}\n")
  set(TARN_ASSET_SOURCE "${generated}")
  set(TARN_ASSET_HEADER "${header}")
  configure_file("${_TARN_ASSETS_DIR}/tarn_aligned_asset.c.in" "${wrapper}" @ONLY)

  file(RELATIVE_PATH shown "${CMAKE_SOURCE_DIR}" "${path}")
  add_custom_command(
    OUTPUT "${generated}"
    COMMAND Tarn::${tool} -s ${ARGN} -O "${generated}" "${path}"
    DEPENDS "${path}" "$<TARGET_FILE:Tarn::${tool}>" "${stamp}"
    COMMENT "Converting ${shown} with ${tool}"
    VERBATIM)
  get_target_property(include_dirs Tarn::Headers INTERFACE_INCLUDE_DIRECTORIES)
  set_source_files_properties("${generated}" PROPERTIES HEADER_FILE_ONLY ON GENERATED ON)
  set_source_files_properties("${wrapper}" PROPERTIES
    LANGUAGE C
    INCLUDE_DIRECTORIES "${include_dirs}"
    OBJECT_DEPENDS "${generated}")
  target_sources(${target} PRIVATE "${wrapper}" "${generated}")
endfunction()

function(tarn_add_assets)
  cmake_parse_arguments(PARSE_ARGV 0 ARG ""
    "TARGET;IMAGE_LZ_SEARCH;DATA_LZ_SEARCH;OUTPUT_DIRECTORY"
    "IMAGES;DATA;OPTIONS;IMAGE_OPTIONS;DATA_OPTIONS")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tarn_add_assets: unknown arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_TARGET OR NOT TARGET ${ARG_TARGET})
    message(FATAL_ERROR "tarn_add_assets: TARGET must name an existing target")
  endif()
  get_target_property(target_dir ${ARG_TARGET} SOURCE_DIR)
  if(NOT target_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    message(FATAL_ERROR "tarn_add_assets: call it in ${target_dir}, where ${ARG_TARGET} is made")
  endif()
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if(NOT "C" IN_LIST languages)
    message(FATAL_ERROR "tarn_add_assets: the generated arrays are C: add C to project(... LANGUAGES)")
  endif()
  if(NOT DEFINED ARG_IMAGE_LZ_SEARCH)
    set(ARG_IMAGE_LZ_SEARCH 2)
  endif()
  if(NOT DEFINED ARG_DATA_LZ_SEARCH)
    set(ARG_DATA_LZ_SEARCH 1)
  endif()
  foreach(search ${ARG_IMAGE_LZ_SEARCH} ${ARG_DATA_LZ_SEARCH})
    if(NOT search MATCHES "^[1-9][0-9]*$" OR search GREATER 4096)
      message(FATAL_ERROR "tarn_add_assets: an LZ77 search is a number from 1 to 4096, not ${search}")
    endif()
  endforeach()
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/tarn_assets/${ARG_TARGET}")
  endif()
  get_filename_component(directory "${ARG_OUTPUT_DIRECTORY}" ABSOLUTE
                         BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")

  if(ARG_IMAGES)
    if(NOT TARGET Tarn::Bmp2Tarn)
      message(FATAL_ERROR "tarn_add_assets: IMAGES need Bmp2Tarn, which this Tarn does not have")
    endif()
    _tarn_prepare_options(options Bmp2Tarn ${ARG_IMAGE_LZ_SEARCH}
                          ${ARG_OPTIONS} ${ARG_IMAGE_OPTIONS})
    foreach(asset IN LISTS ARG_IMAGES)
      _tarn_add_asset(${ARG_TARGET} Bmp2Tarn LumoTypes.h "${directory}" "${asset}" ${options})
    endforeach()
  endif()
  if(ARG_DATA)
    _tarn_prepare_options(options TarnComp ${ARG_DATA_LZ_SEARCH} ${ARG_OPTIONS} ${ARG_DATA_OPTIONS})
    foreach(asset IN LISTS ARG_DATA)
      _tarn_add_asset(${ARG_TARGET} TarnComp TarnTypes.h "${directory}" "${asset}" ${options})
    endforeach()
  endif()
endfunction()

cmake_policy(POP)
