# tarn_add_assets(): converts a game's images and data files into C arrays
# at build time and compiles them into a target.
#
#   tarn_add_assets(TARGET <target>
#                   [IMAGES <file.bmp>...]        converted by Bmp2Tarn
#                   [DATA <file>...]              converted by TarnComp
#                   [GRAPHICS <file.png|bmp>...]  converted by tarn gfx
#                   [PACK <file>...]              converted by tarn pack
#                   [GRAPHICS_DIRECTORY <dir>]    every picture below dir, by tarn gfx
#                   [GROUP <name>]                the call's GRAPHICS as one asset
#                   [PACK_DIRECTORY <dir>]        every data file below dir, by tarn pack
#                   [OPTIONS <option>...]         options of every tool, e.g. -l 1 -h 8
#                   [IMAGE_OPTIONS <option>...]   options of Bmp2Tarn only, e.g. -bm -o 1
#                   [DATA_OPTIONS <option>...]    options of TarnComp only
#                   [GRAPHICS_OPTIONS <option>...] options of tarn gfx only, e.g. --mode sprite
#                   [PACK_OPTIONS <option>...]    options of tarn pack only, e.g. -z auto
#                   [IMAGE_LZ_SEARCH <n>]         smallest LZ77 search for IMAGES (default 2)
#                   [DATA_LZ_SEARCH <n>]          smallest LZ77 search for DATA (default 1)
#                   [GRAPHICS_VRAM ON|OFF]        OFF: graphics go to work memory (--wram)
#                   [HEADER <name.h>]             one header including every asset's header
#                   [OUTPUT_DIRECTORY <dir>])     default: <binary dir>/tarn_assets/<target>
#
# IMAGES and DATA: each asset becomes <OUTPUT_DIRECTORY>/<name>.c, where
# <name> is its file name without the last extension and must be a C
# identifier. The tools run with -s, so the arrays are named <name> plus the
# suffixes the tools add: TarnComp -l 1 on map.bin gives map_LZ; Bmp2Tarn
# -l 2 on title.bmp gives title_Palette and title_Char_LZ.
#
# GRAPHICS and PACK: each asset becomes <name>.c and <name>.h, where <name>
# is its file name without the last extension made a C identifier (every
# other character becomes '_', and "asset_" goes in front of a name that
# would start with a digit or '_'), as tarn names its symbols: title.png
# gives title_tiles and title_palette, declared in title.h with their macros,
# and 1level.png asset_1level_tiles in asset_1level.h. HEADER writes
# <OUTPUT_DIRECTORY>/<name.h>, which includes the header of every GRAPHICS
# and PACK asset of the target (the compatible tools write none), and adds
# OUTPUT_DIRECTORY to the target's include directories.
#
# GRAPHICS_DIRECTORY and PACK_DIRECTORY: every picture (.png, .bmp,
# .aseprite, .ase) or every file below the folder, at any depth, but options
# files (*.tarn), a sprite sheet's JSON beside a picture of the same stem and
# hidden files and folders. Their <name> comes from the path below the
# folder: gfx/enemies/bat.png gives enemies_bat (passed to tarn with -n). A
# file added to or removed from the folder is converted or dropped at the
# next build, which configures again for it. No two assets of one target,
# of any kind, may have the same <name>: both files are named in the error.
#
# GROUP: every picture of the call's GRAPHICS and GRAPHICS_DIRECTORY goes to
# one `tarn gfx` call, whose one asset is <name>.c and <name>.h, e.g.
#   tarn_add_assets(TARGET game GROUP sprites GRAPHICS hero.png bat.png
#                   GRAPHICS_OPTIONS -m sprite --shared-palette)
# gives sprites_palette and sprites_hero_tiles, sprites_bat_tiles (maps:
# GRAPHICS_OPTIONS -m map --shared --map-layout flat gives sprites_tiles and
# sprites_hero_map, ...). <name> is a C identifier starting with a letter;
# it and <name>_<stem> of each picture are claimed like asset names. A
# group's header joins HEADER like any asset's. Of the pictures' own
# options files tarn reads the first picture's only (and warns about the
# others), so only that one is a dependency. PACK, IMAGES and DATA of the
# same call stay assets of their own.
#
# Options and their precedence: IMAGE.tarn (title.png.tarn) beside an asset
# is tarn's options file for it, and it beats the call's OPTIONS,
# GRAPHICS_OPTIONS and PACK_OPTIONS. For that the call writes its options
# for each kind of tarn into an options file of its own,
# <OUTPUT_DIRECTORY>/options/call<N>-gfx.tarn (or -pack.tarn), passed with
# --config, which tarn reads before IMAGE.tarn: each option word becomes a
# `key = value` line under its long name (-z lz77 gives compress = lz77),
# after a comment that names the call and the words, so that an error's
# "FILE:LINE:" leads back to them. Words in the compatible tools' stage
# letters (-d 8|16, -r, -l [n], -h 4|8, in any combination such as -rl 2)
# become one chain written first (-l 1 -h 8 gives compress = lz77,huff8;
# -l 2 and above lz77-vram). A long option is --key, --key=value or
# --key value (a word that does not start with '-' is the value of the
# option before it, as the function passes the asset itself); -z, -m and -b
# are the one-letter options it knows. Other one-letter words, values a line
# cannot hold (line breaks, '#', blanks at an end) and the options that name
# the output (-o, -n, -f, --no-header, attached or not) are refused;
# --config, --no-options-file and --verbose, which no options file sets,
# stay on the command line.
#
# Dependencies: a generated file depends on its asset, on the tool's
# executable and on the options it was made with (the call's options file
# and IMAGE.tarn among them), so the build converts an asset again when any
# of them changes, and only then; Make and Ninja run the conversions of a
# target in parallel. An IMAGE.tarn created or removed after configuring
# changes its folder's time, on which the configuration depends: the next
# build configures again and converts the asset with or without it.
#
# Headers: tarn leaves a file whose bytes are unchanged as it was, so a
# pixel edit that keeps an asset's header text recompiles no includer of
# the header. A conversion's output is a stamp and the generated files are
# its byproducts: Ninja checks their times again after the command, and
# neither generator reruns a conversion because a kept header is older than
# its asset.
#
# Alignment: the console's decompression routines read the header word at
# the source address rounded down to 4, and C does not align a const u8
# array (compilers optimising for size pack such arrays at any byte). Every
# file of IMAGES and DATA is therefore compiled through a small wrapper file
# that includes it with u8, u16 and u32 defined as macros that add an
# alignment of 4 (_Alignas(4), or __attribute__((aligned(4))) before C11).
# Its arrays are word-aligned whatever the optimisation level, compiler flags
# or link order. The generated file itself is not compiled on its own. tarn
# aligns its arrays itself.
#
# Video memory: decompressing LZ77 straight into video memory stores 16-bit
# units, so a back-reference of distance 1 reads a byte that is not stored
# yet. For IMAGES, which are usually decompressed into video memory, any
# -l search below IMAGE_LZ_SEARCH (2) is raised to it, and -l alone gets it.
# Pass IMAGE_LZ_SEARCH 1 for images that are decompressed into work memory;
# pass DATA_LZ_SEARCH 2 for data (tile maps) that goes to video memory.
# tarn gfx writes every section safe for video memory by itself, whichever
# way lz77 was asked for; GRAPHICS_VRAM OFF writes `wram = true` into the
# call's options file, so that plain lz77 stays (an asset's own file may
# still say otherwise). For PACK, pass --vram in PACK_OPTIONS.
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

# The letters of one option word as the compatible tools' scanner reads
# them: one by one, each of d, h and l taking the next word not yet taken
# (from index `next` of the words after `next`) when it is a number it
# accepts (d: 8 or 16, h: 4 or 8, l: any but 0), Bmp2Tarn's o taking it
# always. Sets `out` to one entry a letter, "<letter>" or "<letter>=<index
# of the word it takes>", and `out_next` to the index of the first word not
# taken.
function(_tarn_scan_letters out out_next tool word next)
  set(words ${ARGN})
  list(LENGTH words count)
  string(LENGTH "${word}" length)
  set(letters)
  set(k 1)
  while(k LESS length)
    string(SUBSTRING "${word}" ${k} 1 letter)
    math(EXPR k "${k} + 1")
    set(takes FALSE)
    if(next LESS count)
      list(GET words ${next} argument)
      _tarn_read_number(value "${argument}")
      if((letter STREQUAL "o" AND tool STREQUAL "Bmp2Tarn") OR
         (letter STREQUAL "d" AND (value EQUAL 8 OR value EQUAL 16)) OR
         (letter STREQUAL "h" AND (value EQUAL 4 OR value EQUAL 8)) OR
         (letter STREQUAL "l" AND NOT value EQUAL 0))
        set(takes TRUE)
      endif()
    endif()
    if(takes)
      list(APPEND letters "${letter}=${next}")
      math(EXPR next "${next} + 1")
    else()
      list(APPEND letters "${letter}")
    endif()
  endwhile()
  set(${out} "${letters}" PARENT_SCOPE)
  set(${out_next} ${next} PARENT_SCOPE)
endfunction()

# Walks option words as the tool's scanner does (_tarn_scan_letters),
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
    math(EXPR first "${i} + 1")
    _tarn_scan_letters(letters next ${tool} "${word}" ${first} ${words})
    # A number put in for a bare -l moves the words after it one on.
    set(inserted 0)
    set(cursor ${first})
    list(LENGTH letters letter_count)
    set(k 0)
    while(k LESS letter_count)
      list(GET letters ${k} entry)
      math(EXPR k "${k} + 1")
      set(following "")
      if(k LESS letter_count)
        list(GET letters ${k} following)
        string(SUBSTRING "${following}" 0 1 following)
      endif()
      string(SUBSTRING "${entry}" 0 1 letter)
      set(taken FALSE)
      if(entry MATCHES "^.=")
        set(taken TRUE)
        math(EXPR cursor "${cursor} + 1")
      endif()
      math(EXPR at "${cursor} - 1 + ${inserted}")
      if(letter STREQUAL "O")
        message(FATAL_ERROR "tarn_add_assets: -O is not allowed: the function names the output")
      elseif(letter STREQUAL "b" AND (tool STREQUAL "TarnComp" OR following STREQUAL "i"))
        message(FATAL_ERROR "tarn_add_assets: binary output (-b, -bi) cannot be compiled; "
                            "the function needs C source")
      elseif(letter STREQUAL "l" AND taken)
        list(GET words ${at} argument)
        _tarn_read_number(value "${argument}")
        # Values above 4096 and negative ones make every token a literal,
        # which is safe; only small searches are raised.
        if(value GREATER 0 AND value LESS min_search)
          list(REMOVE_AT words ${at})
          list(INSERT words ${at} "${min_search}")
        endif()
      elseif(letter STREQUAL "l" AND min_search GREATER 1)
        # -l without a number searches from 1: give it the number, where the
        # next word taken would be.
        math(EXPR at "${cursor} + ${inserted}")
        list(LENGTH words count)
        if(at LESS count)
          list(INSERT words ${at} "${min_search}")
        else()
          list(APPEND words "${min_search}")
        endif()
        math(EXPR inserted "${inserted} + 1")
      endif()
    endwhile()
    list(LENGTH words count)
    math(EXPR i "${next} + ${inserted}")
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
  _tarn_claim_name(${target} "${asset}" ${name})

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

# The symbol prefix tarn makes of a file name: every byte other than an
# ASCII letter, digit or '_' becomes '_', and "asset_" goes in front when the
# result would start with a digit or '_' (or be empty), which C does not
# allow or reserves: 1level gives asset_1level, _Hero asset__Hero.
function(_tarn_identifier out text)
  string(REGEX REPLACE "[^A-Za-z0-9_]" "_" id "${text}")
  if(NOT id MATCHES "^[A-Za-z]")
    set(id "asset_${id}")
  endif()
  set(${out} "${id}" PARENT_SCOPE)
endfunction()

# The long names of tarn's one-letter options that a call may give; -o, -n
# and -f name the output, which the function does itself.
set(_TARN_SHORT_OPTIONS z=compress m=mode b=bpp o=output n=name f=format)
# Options that name or re-form the output the function relies on.
set(_TARN_REFUSED_OPTIONS output name format no-header)
# The options whose value is a file: a dependency of the conversion.
set(_TARN_FILE_OPTIONS palette sheet-data)
# Options that only make sense on the command line and that an asset's own
# options file cannot set, so passing them there overrides nothing.
set(_TARN_COMMAND_LINE_OPTIONS config no-options-file verbose)

# Appends to `text` (in the caller) one options-file entry: a comment that
# names where the words came from, then `key = value`.
macro(_tarn_append_entry label words key value)
  if("${value}" MATCHES "[\n\r#]" OR "${value}" MATCHES "^[ \t]|[ \t]$")
    message(FATAL_ERROR "tarn_add_assets: ${words}: the value \"${value}\" cannot be written to "
                        "an options file (it has a line break, a '#' or blanks at an end)")
  endif()
  string(APPEND text "# ${label}: ${words}\n${key} = ${value}\n")
endmacro()

# The call-wide options of one call and kind of tarn, as the text of an
# options file and the words left for the command line. Each option word
# becomes `key = value` under its long name, so that an asset's own options
# file, which tarn reads after every --config file, overrides it; the
# command line would override the asset's file instead. The compatible
# tools' stage letters become one chain (-l 1 -h 8: compress = lz77,huff8)
# written first, so that a -z of the same call wins over them. Every entry
# follows a comment naming the call, the argument and the words, so that
# tarn's "FILE:LINE:" in an error leads back to them.
#
# An option word is a long option (--key, --key=value or --key value) or a
# known one-letter option (-z lz77, -zlz77). The function passes the asset
# itself, so a word that does not start with '-' is the value of the option
# before it; a long option followed by another option or by nothing is a
# flag, written `key = true`. Anything else is refused, as are the options
# that name the output; --config, --no-options-file and --verbose stay on
# the command line (after the generated file, so a --config given wins).
#
# ARGN: pairs of an argument name (OPTIONS, GRAPHICS_OPTIONS, ...) and the
# list of its words joined by '|'.
function(_tarn_modern_options out_text out_words subcommand label)
  set(text "")
  set(inputs)
  set(chain)
  set(chain_words)
  set(command_line)
  set(pairs "${ARGN}")
  list(LENGTH pairs remaining)
  while(remaining GREATER 1)
    list(POP_FRONT pairs argument joined)
    list(LENGTH pairs remaining)
    string(REPLACE "|" ";" words "${joined}")
    list(LENGTH words count)
    set(i 0)
    while(i LESS count)
      list(GET words ${i} word)
      math(EXPR i "${i} + 1")
      set(next "")
      if(i LESS count)
        list(GET words ${i} next)
      endif()
      if(word MATCHES "^-[drlh]+$")
        # Stage letters as the compatible tools read them.
        math(EXPR first "${i} - 1")
        _tarn_scan_letters(letters after "" "${word}" ${i} ${words})
        foreach(entry IN LISTS letters)
          string(SUBSTRING "${entry}" 0 1 letter)
          set(number 0)
          if(entry MATCHES "^.=([0-9]+)$")
            list(GET words ${CMAKE_MATCH_1} taken)
            _tarn_read_number(number "${taken}")
          endif()
          if(letter STREQUAL "r")
            list(APPEND chain rle)
          elseif(letter STREQUAL "d")
            if(number EQUAL 16)
              list(APPEND chain diff16)
            else()
              list(APPEND chain diff8)
            endif()
          elseif(letter STREQUAL "h")
            if(number EQUAL 0)
              message(FATAL_ERROR "tarn_add_assets: -h without 4 or 8 (a raw header word) "
                                  "has no tarn ${subcommand} counterpart")
            endif()
            list(APPEND chain huff${number})
          elseif(number GREATER 1)
            # A search from 2 on is what the video-memory form gives.
            list(APPEND chain lz77-vram)
          else()
            list(APPEND chain lz77)
          endif()
        endforeach()
        math(EXPR last "${after} - 1")
        foreach(k RANGE ${first} ${last})
          list(GET words ${k} taken)
          list(APPEND chain_words "${taken}")
        endforeach()
        set(chain_argument "${argument}")
        set(i ${after})
        continue()
      endif()
      set(given "${word}")
      set(has_value FALSE)
      if(word MATCHES "^--([a-z0-9][a-z0-9-]*)=(.*)$")
        set(key "${CMAKE_MATCH_1}")
        set(value "${CMAKE_MATCH_2}")
        set(has_value TRUE)
      elseif(word MATCHES "^--([a-z0-9][a-z0-9-]*)$")
        set(key "${CMAKE_MATCH_1}")
        if(NOT next STREQUAL "" AND NOT next MATCHES "^-")
          set(value "${next}")
          set(has_value TRUE)
          string(APPEND given " ${next}")
          math(EXPR i "${i} + 1")
        else()
          set(value true)
        endif()
      elseif(word MATCHES "^-([A-Za-z])(.*)$")
        set(letter "${CMAKE_MATCH_1}")
        set(value "${CMAKE_MATCH_2}")
        set(key "")
        foreach(known IN LISTS _TARN_SHORT_OPTIONS)
          if(known MATCHES "^${letter}=(.+)$")
            set(key "${CMAKE_MATCH_1}")
          endif()
        endforeach()
        if(key STREQUAL "")
          message(FATAL_ERROR "tarn_add_assets: ${argument} ${word}: -${letter} is no one-letter "
                              "option the function knows for tarn ${subcommand}; write its long "
                              "form (--name value)")
        endif()
        if(value STREQUAL "" AND NOT key IN_LIST _TARN_REFUSED_OPTIONS)
          if(next STREQUAL "")
            message(FATAL_ERROR "tarn_add_assets: ${argument} ${word}: -${letter} needs a value")
          endif()
          set(value "${next}")
          string(APPEND given " ${next}")
          math(EXPR i "${i} + 1")
        endif()
        set(has_value TRUE)
      else()
        message(FATAL_ERROR "tarn_add_assets: ${argument} \"${word}\" is no option for tarn "
                            "${subcommand} (each option word starts with -)")
      endif()
      if(key IN_LIST _TARN_REFUSED_OPTIONS)
        message(FATAL_ERROR "tarn_add_assets: ${word} is not allowed: the function names the "
                            "output and needs the C form with its header")
      endif()
      if(key IN_LIST _TARN_FILE_OPTIONS)
        # A file the options name: tarn runs in the build folder, so it is
        # given as an absolute path (relative ones count from the calling
        # CMakeLists' folder), and it is a dependency of every conversion.
        get_filename_component(value "${value}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        list(APPEND inputs "${value}")
      endif()
      if(key IN_LIST _TARN_COMMAND_LINE_OPTIONS)
        if(has_value)
          list(APPEND command_line "--${key}" "${value}")
        else()
          list(APPEND command_line "--${key}")
        endif()
      else()
        _tarn_append_entry("${label}, ${argument}" "${given}" "${key}" "${value}")
      endif()
    endwhile()
  endwhile()
  if(chain)
    list(JOIN chain "," joined)
    list(JOIN chain_words " " shown)
    set(entries "${text}")
    set(text "")
    _tarn_append_entry("${label}, ${chain_argument}" "${shown}" compress "${joined}")
    string(APPEND text "${entries}")
  endif()
  set(${out_text} "${text}" PARENT_SCOPE)
  set(${out_words} "${command_line}" PARENT_SCOPE)
  # The files the options name, which the conversions of the call depend on
  # (read by _tarn_add_modern_asset and _tarn_add_group).
  set(_tarn_option_inputs "${inputs}" PARENT_SCOPE)
endfunction()

# Refuses a second asset of `target` named `name`, naming both files, then
# records it.
function(_tarn_claim_name target asset name)
  get_property(names TARGET ${target} PROPERTY TARN_ASSET_NAMES)
  if(name IN_LIST names)
    get_property(first TARGET ${target} PROPERTY TARN_ASSET_FILE_${name})
    message(FATAL_ERROR "tarn_add_assets: two assets of ${target} are named ${name}: ${first} "
                        "and ${asset}; their arrays would clash, rename one of them")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY TARN_ASSET_NAMES ${name})
  set_property(TARGET ${target} PROPERTY TARN_ASSET_FILE_${name} "${asset}")
endfunction()

# The files (a palette, a sheet's data) that an asset's own options file
# names, as absolute paths into `out`: tarn finds a relative one beside the
# options file. They are dependencies of the conversion; the options file is
# one of the configuration, so that an edit naming another file is followed.
function(_tarn_files_named_by options_file out)
  get_filename_component(folder "${options_file}" DIRECTORY)
  list(JOIN _TARN_FILE_OPTIONS "|" keys)
  file(STRINGS "${options_file}" lines REGEX "^[ \t]*(${keys})[ \t]*=")
  set(named "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(${keys})[ \t]*=[ \t]*(.*[^ \t\r])")
      get_filename_component(file "${CMAKE_MATCH_2}" ABSOLUTE BASE_DIR "${folder}")
      list(APPEND named "${file}")
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${options_file}")
  set(${out} "${named}" PARENT_SCOPE)
endfunction()

# Adds one asset converted by `tarn <subcommand>` under the symbol name
# `name`: its C file (aligned by tarn itself, so compiled directly) and its
# header. `config` is the call's generated options file.
function(_tarn_add_modern_asset target subcommand directory asset name config)
  get_filename_component(path "${asset}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "tarn_add_assets: ${asset}: no such file")
  endif()
  _tarn_claim_name(${target} "${asset}" ${name})

  set(stamp "${directory}/options/${name}.txt")
  # The record names the options file, so that removing one reconverts.
  string(JOIN " " recorded tarn ${subcommand} --config "${config}" ${ARGN} -n ${name})
  if(EXISTS "${path}.tarn")
    string(APPEND recorded "\n[options file: ${path}.tarn]")
  endif()
  # A PNG or BMP sprite sheet's frames may come from the editor's JSON beside
  # it (hero.json for hero.png), which tarn gfx reads: followed like the
  # options file.
  set(sheet_data "")
  if(subcommand STREQUAL "gfx" AND path MATCHES "^(.*)\\.(png|bmp)$")
    if(EXISTS "${CMAKE_MATCH_1}.json")
      set(sheet_data "${CMAKE_MATCH_1}.json")
      string(APPEND recorded "\n[sheet data: ${sheet_data}]")
    endif()
  endif()
  file(CONFIGURE OUTPUT "${stamp}" CONTENT "${recorded}\n")

  file(RELATIVE_PATH shown "${CMAKE_SOURCE_DIR}" "${path}")
  # tarn leaves a file whose bytes are unchanged as it was, timestamp and all,
  # so that includers of an unchanged header do not recompile. The rule's
  # output is therefore a stamp touched by every conversion, and the files
  # are its byproducts: Ninja rechecks their times after the command (restat),
  # and neither generator reruns the conversion for a file left older than
  # its input.
  #
  # The asset's own options file (and a sheet's JSON) may be created, edited
  # or removed after configuring. When it exists it is a dependency, so an
  # edit reconverts.
  # Creating or removing a file changes the time of its folder, so the
  # asset's folder is a dependency of the configuration: the build
  # configures again first, and the conversion then depends on the options
  # file or no longer does. (A dependency file written by the build would
  # have to name the folder for the conversion instead, and every file saved
  # there would reconvert all its assets; a missing file named in one makes
  # Ninja rerun the conversion at every build.)
  set(depends "${path}" "$<TARGET_FILE:Tarn::tarn>" "${stamp}" "${config}" ${_tarn_option_inputs})
  if(EXISTS "${path}.tarn")
    _tarn_files_named_by("${path}.tarn" named)
    list(APPEND depends "${path}.tarn" ${named})
  endif()
  if(sheet_data)
    list(APPEND depends "${sheet_data}")
  endif()

  get_filename_component(folder "${path}" DIRECTORY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${folder}")
  _tarn_add_stamped_conversion(${target} "${directory}" ${name}
                               "Converting ${shown} with tarn ${subcommand}" "${depends}"
                               ${subcommand} --config "${config}" ${ARGN} -n ${name}
                               -o "${directory}/${name}" "${path}")
endfunction()

# The conversion of the asset `name` by `tarn ARGN` into <name>.c and
# <name>.h, which it adds to the target and its list of headers. The rule's
# output is <name>.converted, touched by every conversion, and the files are
# its byproducts (see _tarn_add_modern_asset).
function(_tarn_add_stamped_conversion target directory name comment depends)
  set(converted "${directory}/options/${name}.converted")
  set(generated "${directory}/${name}.c")
  set(header "${directory}/${name}.h")
  add_custom_command(
    OUTPUT "${converted}"
    BYPRODUCTS "${generated}" "${header}"
    COMMAND Tarn::tarn ${ARGN}
    COMMAND "${CMAKE_COMMAND}" -E touch "${converted}"
    DEPENDS ${depends}
    COMMENT "${comment}"
    VERBATIM)
  set_source_files_properties("${generated}" PROPERTIES LANGUAGE C GENERATED ON)
  set_source_files_properties("${header}" PROPERTIES HEADER_FILE_ONLY ON GENERATED ON)
  target_sources(${target} PRIVATE "${generated}" "${header}" "${converted}")
  set_property(TARGET ${target} APPEND PROPERTY TARN_ASSET_HEADERS "${name}.h")
endfunction()

# Adds the pictures of a GROUP as one asset `name`, converted by one
# `tarn gfx` call into <name>.c and <name>.h (one tile set or palette for
# them all, with the options that ask for it); errors call it "GROUP <name>".
# Each picture's sections are named after the group and its stem
# (sprites_hero_tiles for hero.png in sprites), so `<name>_<stem>` is claimed
# as well: an asset or another group that would give the same symbols is
# refused, naming both.
#
# Dependencies: every picture, the call's options file, the tool, the
# command line and, for a PNG or BMP sheet, the editor's JSON beside it. Of
# the options files beside the pictures tarn reads the first picture's
# only (it warns about the others), so that one alone is a dependency;
# editing another changes nothing tarn writes.
function(_tarn_add_group target directory name config pictures)
  set(label "GROUP ${name}")
  _tarn_claim_name(${target} "${label}" ${name})
  set(paths)
  set(depends "$<TARGET_FILE:Tarn::tarn>" "${config}" ${_tarn_option_inputs})
  set(recorded_files "")
  set(folders)
  foreach(asset IN LISTS pictures)
    get_filename_component(path "${asset}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "tarn_add_assets: ${asset} (${label}): no such file")
    endif()
    get_filename_component(stem "${path}" NAME_WLE)
    _tarn_identifier(sub "${stem}")
    _tarn_claim_name(${target} "${asset} in ${label}" ${name}_${sub})
    list(APPEND paths "${path}")
    list(APPEND depends "${path}")
    if(path MATCHES "^(.*)\\.(png|bmp)$" AND EXISTS "${CMAKE_MATCH_1}.json")
      list(APPEND depends "${CMAKE_MATCH_1}.json")
      string(APPEND recorded_files "\n[sheet data: ${CMAKE_MATCH_1}.json]")
    endif()
    get_filename_component(folder "${path}" DIRECTORY)
    list(APPEND folders "${folder}")
  endforeach()
  list(GET paths 0 first)
  if(EXISTS "${first}.tarn")
    _tarn_files_named_by("${first}.tarn" named)
    list(APPEND depends "${first}.tarn" ${named})
    string(APPEND recorded_files "\n[options file: ${first}.tarn]")
  endif()

  set(stamp "${directory}/options/${name}.txt")
  list(APPEND depends "${stamp}")
  string(JOIN " " recorded tarn gfx --config "${config}" ${ARGN} -n ${name} ${paths})
  file(CONFIGURE OUTPUT "${stamp}" CONTENT "${recorded}${recorded_files}\n")
  # The first picture's options file and the sheets' JSON may appear or go
  # after configuring: their folders' times make the build configure again.
  list(REMOVE_DUPLICATES folders)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folders})
  list(LENGTH paths count)
  # The same stamp and byproducts as a single picture: a kept header stays
  # old without making the conversion run again.
  _tarn_add_stamped_conversion(${target} "${directory}" ${name}
                               "Converting ${label} (${count} pictures) with tarn gfx"
                               "${depends}" gfx --config "${config}" ${ARGN} -n ${name}
                               -o "${directory}/${name}" ${paths})
endfunction()

# The files of a folder given to GRAPHICS_DIRECTORY or PACK_DIRECTORY, as
# paths relative to it, sorted: pictures for gfx, every file for pack but
# options files and a sprite sheet's JSON beside a picture of the same stem;
# hidden files and folders left out.
#
# A file created or removed in a folder changes the folder's time, so the
# folder and every folder below it become dependencies of the configuration:
# the build configures again (and so globs again) when one of them changes,
# and only then. A glob with CONFIGURE_DEPENDS would do the same through a
# check that runs at every build, which `ninja -n` would always list.
function(_tarn_folder_files out subcommand folder)
  set(pictures png bmp aseprite ase)
  file(GLOB_RECURSE found LIST_DIRECTORIES true RELATIVE "${folder}" "${folder}/*")
  set(files)
  set(folders "${folder}")
  foreach(file IN LISTS found)
    if(file MATCHES "(^|/)\\.")
      continue()
    endif()
    if(IS_DIRECTORY "${folder}/${file}")
      list(APPEND folders "${folder}/${file}")
      continue()
    endif()
    if(file MATCHES "\\.tarn$")
      continue()
    endif()
    if(subcommand STREQUAL "gfx" AND NOT file MATCHES "\\.(png|bmp|aseprite|ase)$")
      continue()
    endif()
    if(subcommand STREQUAL "pack" AND file MATCHES "^(.*)\\.json$")
      set(stem "${CMAKE_MATCH_1}")
      set(sheet FALSE)
      foreach(extension IN LISTS pictures)
        if(EXISTS "${folder}/${stem}.${extension}")
          set(sheet TRUE)
        endif()
      endforeach()
      if(sheet)
        continue()
      endif()
    endif()
    list(APPEND files "${file}")
  endforeach()
  list(SORT files)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folders})
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# Converts every listed file and every file of the folder of one kind,
# through the call's generated options file. With a `group` name, every
# picture listed and found goes to that one asset instead.
function(_tarn_add_modern_kind target subcommand directory label list folder text group)
  set(words ${ARGN})
  get_property(call TARGET ${target} PROPERTY TARN_ASSET_CALLS)
  set(config "${directory}/options/call${call}-${subcommand}.tarn")
  file(CONFIGURE OUTPUT "${config}"
       CONTENT "# Written by tarn_add_assets(): the call-wide options of tarn ${subcommand}.\n${text}")
  set(files)
  if(NOT folder STREQUAL "")
    get_filename_component(absolute "${folder}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT IS_DIRECTORY "${absolute}")
      message(FATAL_ERROR "tarn_add_assets: ${folder}: no such folder")
    endif()
    _tarn_folder_files(files ${subcommand} "${absolute}")
  endif()
  if(NOT group STREQUAL "")
    set(pictures ${list})
    foreach(file IN LISTS files)
      list(APPEND pictures "${folder}/${file}")
    endforeach()
    if(NOT pictures)
      message(FATAL_ERROR "tarn_add_assets: GROUP ${group} has no picture")
    endif()
    _tarn_add_group(${target} "${directory}" ${group} "${config}" "${pictures}" ${words})
    return()
  endif()
  foreach(asset IN LISTS list)
    get_filename_component(stem "${asset}" NAME_WLE)
    _tarn_identifier(name "${stem}")
    _tarn_add_modern_asset(${target} ${subcommand} "${directory}" "${asset}" ${name} "${config}"
                           ${words})
  endforeach()
  foreach(file IN LISTS files)
    # The name comes from the path below the folder: enemies/bat.png
    # gives enemies_bat.
    string(REGEX REPLACE "\\.[^./]*$" "" stem "${file}")
    _tarn_identifier(name "${stem}")
    _tarn_add_modern_asset(${target} ${subcommand} "${directory}" "${folder}/${file}" ${name}
                           "${config}" ${words})
  endforeach()
endfunction()

# Writes the target's HEADER with an #include of every asset header, into
# the output folder of every call. It runs once, at the end of the folder's
# CMakeLists.txt (see _tarn_defer_target_header): written after each call, a
# header given in the first of several calls would lose the later assets'
# lines and get them back at every configuration, and its includers would
# recompile each time although its text ends as it was.
function(_tarn_write_target_header target)
  get_property(file TARGET ${target} PROPERTY TARN_ASSET_HEADER_FILE)
  if(NOT file)
    return()
  endif()
  get_property(headers TARGET ${target} PROPERTY TARN_ASSET_HEADERS)
  get_property(directories TARGET ${target} PROPERTY TARN_ASSET_HEADER_DIRECTORIES)
  string(REGEX REPLACE "[^A-Za-z0-9_]" "_" guard "${file}")
  string(TOUPPER "TARN_ASSETS_${guard}" guard)
  set(text "/* Written by tarn_add_assets() for ${target}: the headers of its assets. */\n")
  string(APPEND text "#ifndef ${guard}\n#define ${guard}\n\n")
  foreach(header IN LISTS headers)
    string(APPEND text "#include \"${header}\"\n")
  endforeach()
  string(APPEND text "\n#endif\n")
  foreach(directory IN LISTS directories)
    file(CONFIGURE OUTPUT "${directory}/${file}" CONTENT "${text}")
    target_include_directories(${target} PRIVATE "${directory}")
  endforeach()
endfunction()

# Removes the files that the target's assets of an earlier configuration
# wrote into its output folders and that no asset writes now (an asset taken
# out of a call, or a picture removed from a folder), so that a source still
# including such an asset's header fails instead of building with stale
# arrays. Each output folder keeps a list of the names written there
# (options/<target>.outputs): only the files of names from that list are
# removed, nothing else in the folder. Runs at the end of the target's folder,
# after all its calls.
function(_tarn_prune_outputs target)
  get_property(directories TARGET ${target} PROPERTY TARN_OUTPUT_DIRECTORIES)
  foreach(directory IN LISTS directories)
    string(MD5 key "${directory}")
    get_property(names TARGET ${target} PROPERTY TARN_OUTPUT_NAMES_${key})
    set(list "${directory}/options/${target}.outputs")
    if(EXISTS "${list}")
      file(STRINGS "${list}" previous)
      foreach(old IN LISTS previous)
        if(old MATCHES "^[A-Za-z_][A-Za-z0-9_]*$" AND NOT old IN_LIST names)
          file(REMOVE "${directory}/${old}.c" "${directory}/${old}.h"
                      "${directory}/aligned/${old}.c" "${directory}/options/${old}.txt"
                      "${directory}/options/${old}.converted")
        endif()
      endforeach()
    endif()
    list(JOIN names "\n" text)
    file(CONFIGURE OUTPUT "${list}" CONTENT "${text}\n")
  endforeach()
endfunction()

# Notes the call's output folder for the target's HEADER and, at the
# target's first call, defers writing the header to the end of the folder.
function(_tarn_defer_target_header target directory)
  set_property(TARGET ${target} APPEND PROPERTY TARN_ASSET_HEADER_DIRECTORIES "${directory}")
  get_property(directories TARGET ${target} PROPERTY TARN_ASSET_HEADER_DIRECTORIES)
  list(REMOVE_DUPLICATES directories)
  set_property(TARGET ${target} PROPERTY TARN_ASSET_HEADER_DIRECTORIES "${directories}")
  get_property(deferred TARGET ${target} PROPERTY TARN_ASSET_HEADER_DEFERRED)
  if(NOT deferred)
    set_property(TARGET ${target} PROPERTY TARN_ASSET_HEADER_DEFERRED TRUE)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _tarn_write_target_header [[${target}]])")
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _tarn_prune_outputs [[${target}]])")
  endif()
endfunction()

function(tarn_add_assets)
  cmake_parse_arguments(PARSE_ARGV 0 ARG ""
    "TARGET;IMAGE_LZ_SEARCH;DATA_LZ_SEARCH;OUTPUT_DIRECTORY;GRAPHICS_VRAM;HEADER;GRAPHICS_DIRECTORY;PACK_DIRECTORY;GROUP"
    "IMAGES;DATA;GRAPHICS;PACK;OPTIONS;IMAGE_OPTIONS;DATA_OPTIONS;GRAPHICS_OPTIONS;PACK_OPTIONS")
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
  if(DEFINED ARG_GROUP)
    if(NOT ARG_GROUP MATCHES "^[A-Za-z][A-Za-z0-9_]*$")
      message(FATAL_ERROR "tarn_add_assets: GROUP \"${ARG_GROUP}\" cannot name C arrays; give a "
                          "C identifier that starts with a letter")
    endif()
    if(NOT ARG_GRAPHICS AND NOT ARG_GRAPHICS_DIRECTORY)
      message(FATAL_ERROR "tarn_add_assets: GROUP ${ARG_GROUP} needs its pictures in GRAPHICS "
                          "or GRAPHICS_DIRECTORY")
    endif()
  else()
    set(ARG_GROUP "")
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
  get_property(claimed_before TARGET ${ARG_TARGET} PROPERTY TARN_ASSET_NAMES)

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

  if((ARG_GRAPHICS OR ARG_PACK OR ARG_GRAPHICS_DIRECTORY OR ARG_PACK_DIRECTORY) AND
     NOT TARGET Tarn::tarn)
    message(FATAL_ERROR "tarn_add_assets: GRAPHICS and PACK need tarn, which this Tarn does not have")
  endif()
  if(NOT DEFINED ARG_GRAPHICS_VRAM)
    set(ARG_GRAPHICS_VRAM ON)
  endif()
  get_property(call TARGET ${ARG_TARGET} PROPERTY TARN_ASSET_CALLS)
  if(NOT call)
    set(call 0)
  endif()
  math(EXPR call "${call} + 1")
  set_property(TARGET ${ARG_TARGET} PROPERTY TARN_ASSET_CALLS ${call})
  set(label "tarn_add_assets call ${call} for ${ARG_TARGET} in ${CMAKE_CURRENT_LIST_FILE}")
  list(JOIN ARG_OPTIONS "|" common)
  if(ARG_GRAPHICS OR ARG_GRAPHICS_DIRECTORY)
    list(JOIN ARG_GRAPHICS_OPTIONS "|" own)
    _tarn_modern_options(text words gfx "${label}" OPTIONS "${common}" GRAPHICS_OPTIONS "${own}")
    if(NOT ARG_GRAPHICS_VRAM)
      _tarn_append_entry("${label}" "GRAPHICS_VRAM OFF" wram true)
    endif()
    _tarn_add_modern_kind(${ARG_TARGET} gfx "${directory}" "${label}" "${ARG_GRAPHICS}"
                          "${ARG_GRAPHICS_DIRECTORY}" "${text}" "${ARG_GROUP}" ${words})
  endif()
  if(ARG_PACK OR ARG_PACK_DIRECTORY)
    list(JOIN ARG_PACK_OPTIONS "|" own)
    _tarn_modern_options(text words pack "${label}" OPTIONS "${common}" PACK_OPTIONS "${own}")
    _tarn_add_modern_kind(${ARG_TARGET} pack "${directory}" "${label}" "${ARG_PACK}"
                          "${ARG_PACK_DIRECTORY}" "${text}" "" ${words})
  endif()

  if(DEFINED ARG_HEADER)
    if(NOT ARG_HEADER MATCHES "^[A-Za-z0-9_.-]+\\.h$")
      message(FATAL_ERROR "tarn_add_assets: HEADER is a file name ending in .h, not ${ARG_HEADER}")
    endif()
    get_property(previous TARGET ${ARG_TARGET} PROPERTY TARN_ASSET_HEADER_FILE)
    if(previous AND NOT previous STREQUAL ARG_HEADER)
      message(FATAL_ERROR "tarn_add_assets: ${ARG_TARGET} already has the HEADER ${previous}")
    endif()
    set_property(TARGET ${ARG_TARGET} PROPERTY TARN_ASSET_HEADER_FILE "${ARG_HEADER}")
  endif()
  # The names this call writes into its folder, for _tarn_prune_outputs.
  get_property(claimed TARGET ${ARG_TARGET} PROPERTY TARN_ASSET_NAMES)
  if(claimed_before)
    list(REMOVE_ITEM claimed ${claimed_before})
  endif()
  string(MD5 key "${directory}")
  set_property(TARGET ${ARG_TARGET} APPEND PROPERTY TARN_OUTPUT_NAMES_${key} ${claimed})
  get_property(directories TARGET ${ARG_TARGET} PROPERTY TARN_OUTPUT_DIRECTORIES)
  if(NOT directory IN_LIST directories)
    set_property(TARGET ${ARG_TARGET} APPEND PROPERTY TARN_OUTPUT_DIRECTORIES "${directory}")
  endif()
  _tarn_defer_target_header(${ARG_TARGET} "${directory}")
endfunction()

cmake_policy(POP)
