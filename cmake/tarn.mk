# tarn.mk: the conversions of tarn_add_assets() for builds that use Make
# without CMake (GNU make 4.3 or later). Set the variables, include this file,
# then build on the lists it gives. A complete Makefile:
#
#   TARN := /usr/local/bin/tarn             # or just tarn, found on PATH
#   TARN_GRAPHICS_DIR := gfx                # every .png .bmp .aseprite .ase
#   TARN_DATA_DIR := data                   # every other file
#   TARN_GRAPHICS := title/logo.png         # single files may be listed too
#   TARN_GFX_OPTIONS := -z lz77             # lz77-vram for video memory
#   TARN_PACK_OPTIONS := -z lz77
#   include /usr/local/share/tarn/tarn.mk
#
#   CFLAGS += -I$(TARN_DIR)
#   game: main.o $(TARN_OBJECTS)
#   	$(CC) -o $@ $^
#   main.o: main.c $(TARN_HEADER)           # main.c: #include "assets.h"
#
# Including this file never changes the default goal: the first target of
# your own Makefile stays the one `make` builds, before or after the include.
#
# Variables you set (before the include):
#
#   TARN               the tarn program (default: tarn)
#   TARN_DIR           where the generated files go (default: tarn_assets)
#   TARN_GRAPHICS      pictures converted by `tarn gfx` (.png .bmp .aseprite .ase)
#   TARN_DATA          files of any kind converted by `tarn pack`
#   TARN_GFX_OPTIONS   options for every picture, TARN_PACK_OPTIONS for every
#                      data file; an asset's own options file beats them
#   TARN_GRAPHICS_DIR  a folder: every picture under it (.png, .bmp,
#                      .aseprite, .ase) is converted as if listed
#   TARN_DATA_DIR      a folder: every file under it is packed, except
#                      options files (*.tarn), a sprite sheet's JSON beside a
#                      picture of the same name, and hidden files
#   TARN_GROUPS        names of groups: the pictures of each group NAME,
#                      listed in TARN_GROUP_NAME, are converted by one
#                      `tarn gfx` call into $(TARN_DIR)/NAME.c and NAME.h,
#                      with TARN_GROUP_OPTIONS_NAME (after TARN_GFX_OPTIONS),
#                      e.g. TARN_GROUPS := sprites
#                           TARN_GROUP_sprites := gfx/hero.png gfx/bat.png
#                           TARN_GROUP_OPTIONS_sprites := -m sprite --shared-palette
#                      gives sprites_palette, sprites_hero_tiles, ...
#                      NAME is a C identifier starting with a letter
#   TARN_HEADER        the one header that includes every asset's header
#                      (default: $(TARN_DIR)/assets.h)
#   TARN_CLEAN_GOALS   goals that need no asset: asked for alone, they run no
#                      conversion (default: clean distclean mostlyclean)
#
# Variables you use (after the include): TARN_SOURCES, TARN_HEADERS and
# TARN_OBJECTS, the generated C files, their headers and the objects that
# make's own rule compiles from them; TARN_HEADER.
#
# Each asset gives $(TARN_DIR)/<its path without extension>.c and .h. Listed
# files take their symbol names from the file name (gfx/hero.png: hero_tiles,
# hero_palette, HERO_TILES_SIZE, ...); files found in a folder from their path
# below it (gfx/enemies/bat.png: enemies_bat_tiles). Characters that cannot
# be part of a C name become '_', and a name that would start with a digit
# or '_' gets "asset_" in front (1level.png: asset_1level). Two assets that
# would define the same symbols are refused, naming both files.
#
# The option variables reach tarn through an options file per kind that
# tarn writes itself ($(TARN_DIR)/gfx-options.tarn, pack-options.tarn) and
# each conversion reads with --config, before the asset's own options file,
# which therefore wins. A bad option in a variable stops make at once,
# naming the variable.
#
# A conversion runs again when its source, its options file (the source's
# path plus .tarn, e.g. gfx/hero.png.tarn) or a file that one names (a
# palette, a sheet's data), the editor's JSON beside a PNG
# or BMP sprite sheet (gfx/hero.json; either also when created or removed
# since the last build), the options file of its kind, the tarn program or
# the command line changes: the command line of each asset is kept in
# $(TARN_DIR)/<path>.command, rewritten by make only when it differs, and
# tarn rewrites an options file of a kind only when the options differ, so
# that a changed TARN or option variable reconverts exactly the assets it
# concerns and a build with nothing changed does nothing (`make -q`
# succeeds). An unchanged header keeps its time, so its includers do not
# recompile; see the first pass at the end of this file. Folders are read
# each time make runs, so a picture added to or removed from one is
# converted or left out at the next `make`; the files of an asset no longer
# listed or found are removed then (see the end of this file), so give each
# Makefile a TARN_DIR of its own.
#
# Everything the handheld needs of the arrays is in them already: tarn aligns
# each one to 4 bytes, and writes the stage decoded last safe for video
# memory wherever a section goes there (pass --wram for work memory).

TARN ?= tarn
TARN_DIR ?= tarn_assets
TARN_GFX_OPTIONS ?=
TARN_PACK_OPTIONS ?=
TARN_GRAPHICS ?=
TARN_DATA ?=
TARN_GRAPHICS_DIR ?=
TARN_DATA_DIR ?=
TARN_GROUPS ?=
TARN_HEADER ?= $(TARN_DIR)/assets.h
TARN_CLEAN_GOALS ?= clean distclean mostlyclean

# The rules below would otherwise make their first target the default goal;
# the goal is restored at the end of this file.
tarn_saved_goal := $(.DEFAULT_GOAL)

# The program as a file, so that a rebuilt tarn reconverts: a path as given,
# a bare name looked up on PATH.
tarn_program := $(firstword $(TARN))
tarn_executable := $(if $(findstring /,$(tarn_program)),$(wildcard $(tarn_program)),$(shell command -v $(tarn_program) 2>/dev/null))

tarn_picture_patterns := %.png %.bmp %.aseprite %.ase

# $(call tarn_files_under,DIR): every file below DIR, at any depth. The glob
# `*` matches no name starting with '.', so hidden files and folders stay out.
tarn_files_under = $(foreach f,$(wildcard $(1)/*),$(if $(wildcard $(f)/.),$(call tarn_files_under,$(f)),$(f)))

# $(call tarn_is_sheet_data,FILE): FILE if it is a JSON file beside a picture
# of the same name (the frame data of a sprite sheet).
tarn_is_sheet_data = $(if $(filter %.json,$(1)),$(if $(wildcard $(addprefix $(basename $(1)),.png .bmp .aseprite .ase)),$(1)))

tarn_graphics_dir := $(patsubst %/,%,$(TARN_GRAPHICS_DIR))
tarn_data_dir := $(patsubst %/,%,$(TARN_DATA_DIR))
tarn_found_graphics := $(if $(tarn_graphics_dir),$(filter $(tarn_picture_patterns),$(call tarn_files_under,$(tarn_graphics_dir))))
tarn_data_files := $(if $(tarn_data_dir),$(filter-out %.tarn,$(call tarn_files_under,$(tarn_data_dir))))
tarn_found_data := $(filter-out $(foreach f,$(tarn_data_files),$(call tarn_is_sheet_data,$(f))),$(tarn_data_files))

# One record per asset, kind|source|stem, where the stem is what its name is
# made of: the file name for listed files, the path below the folder for
# found ones ('/' becomes '_' with the other characters).
tarn_records := \
  $(foreach f,$(TARN_GRAPHICS),gfx|$(f)|$(basename $(notdir $(f)))) \
  $(foreach f,$(TARN_DATA),pack|$(f)|$(basename $(notdir $(f)))) \
  $(foreach f,$(tarn_found_graphics),gfx|$(f)|$(patsubst $(tarn_graphics_dir)/%,%,$(basename $(f)))) \
  $(foreach f,$(tarn_found_data),pack|$(f)|$(patsubst $(tarn_data_dir)/%,%,$(basename $(f))))

# The names of all assets in one shell call, in the order of the records,
# made as tarn makes them: every character but an ASCII letter, digit or '_'
# becomes '_', and "asset_" goes before a name that would start with a digit
# or '_'.
tarn_field = $(word $(2),$(subst |, ,$(1)))
tarn_names := $(if $(strip $(tarn_records)),$(shell printf '%s\n' $(foreach r,$(tarn_records),$(call tarn_field,$(r),3)) | LC_ALL=C sed -e 's/[^A-Za-z0-9_]/_/g' -e 's/^[0-9_]/asset_&/'))
tarn_records := $(join $(addsuffix |,$(strip $(tarn_records))),$(tarn_names))

TARN_SOURCES :=
TARN_HEADERS :=
TARN_OBJECTS :=
TARN_STAMPS :=
tarn_bases :=

# The arrays (and with them the macros and the header's guard) each kind
# defines for an asset of name N.
tarn_symbols_gfx = $(1) $(1)_tiles $(1)_palette $(1)_bitmap $(1)_map
tarn_symbols_pack = $(1)

# $(call tarn_same,A,B): not empty when A and B are the same text.
tarn_same = $(and $(findstring x$(1)x,x$(2)x),$(findstring x$(2)x,x$(1)x))

define tarn_newline


endef

# $(call tarn_kept,TEXT,FILE): not empty when FILE holds TEXT, as $(file >)
# wrote it. $(file <) drops the final newline, yet GNU make 4.3 keeps it at
# times, depending on the state of its expansion buffer (one file could be
# read both ways within one check, so that neither form matched and the
# record was rewritten at every re-read). So the file is read once, and the
# text with and without the newline both count.
tarn_kept = $(call tarn_holds,$(1),$(file <$(2)))
tarn_holds = $(or $(call tarn_same,$(1),$(2)),$(call tarn_same,$(1)$(tarn_newline),$(2)))

# $(call tarn_claim,SYMBOL,SOURCE): refuses a symbol that another asset defines.
define tarn_claim
$(if $(tarn_owner_$(1)),$(if $(call tarn_same,$(tarn_owner_$(1)),$(2)),,$(error tarn.mk: $(tarn_owner_$(1)) and $(2) would define the same symbols ($(1)); rename one of them)))
tarn_owner_$(1) := $(2)
endef

# The call-wide options of each kind reach its conversions as an options
# file that tarn writes itself (tarn KIND --write-config FILE OPTIONS) and
# each conversion reads with --config: the asset's own options file, read
# after it, wins over them, as the command line (-n and -o only) wins over
# both. tarn checks the options as it writes them, and leaves the file as it
# was, time and all, when they are unchanged; the conversions depend on it,
# so a changed variable reconverts the assets of its kind. It is written
# while make reads this file, for `make -q` too, but not for a goal that
# needs no asset.
tarn_options_variable_gfx := TARN_GFX_OPTIONS
tarn_options_variable_pack := TARN_PACK_OPTIONS
tarn_options_file = $(TARN_DIR)/$(1)-options.tarn
# $(call tarn_names_in,FILES): the files that options files name (a palette,
# a sheet's data), as written there; blanks around '=' may vary in a file
# written by hand.
tarn_names_in = $(shell sed -n 's/^[[:space:]]*\(palette\|sheet-data\)[[:space:]]*=[[:space:]]*//p' $(1) 2>/dev/null)
# Those an options file that tarn wrote names: prerequisites of the
# conversions that read it, so an edit reconverts them.
tarn_named_files = $(wildcard $(call tarn_names_in,$(1)))
# Those an asset's own options file names: tarn finds a relative one beside
# the options file.
tarn_own_named_files = $(if $(1),$(wildcard $(foreach f,$(call tarn_names_in,$(1)),$(if $(filter /%,$(f)),$(f),$(dir $(1))$(f)))))

define tarn_write_options
$(if $(tarn_executable),,$(error tarn.mk: TARN: no program $(tarn_program) found))
$(shell mkdir -p $(TARN_DIR))
tarn_written_$(1) := $$(shell $$(TARN) $(1) --write-config $(call tarn_options_file,$(1)) $$($(tarn_options_variable_$(1))) 2>&1)
$$(if $$(filter 0,$$(.SHELLSTATUS)),,$$(error tarn.mk: $(tarn_options_variable_$(1)) ($$(strip $$($(tarn_options_variable_$(1))))) is refused: $$(strip $$(subst Run with --help for more information.,,$$(tarn_written_$(1))))))
endef

tarn_command = $(strip $(TARN) $(1) --config $(call tarn_options_file,$(1)) -n $(3) -o $(4) $(2))
# $(call tarn_sheet_data,KIND,SOURCE): the editor's JSON beside a PNG or BMP
# sprite sheet (gfx/hero.json for gfx/hero.png) when there is one, which
# tarn gfx reads for the sheet's frames.
tarn_sheet_data = $(if $(filter gfx,$(1)),$(if $(filter %.png %.bmp,$(2)),$(wildcard $(basename $(2)).json)))
tarn_stamp_text = $(call tarn_command,$(1),$(2),$(3),$(4)) [options file: $(wildcard $(2).tarn)]$(if $(call tarn_sheet_data,$(1),$(2)), [sheet data: $(call tarn_sheet_data,$(1),$(2))])

# $(call tarn_asset,KIND,SOURCE,NAME,BASE): the rule of one asset, written
# to BASE.c and BASE.h. The command line goes to BASE.command only when it
# differs from the one there, so the file's time is that of the last change
# of the command; it names the options file and a sheet's JSON too, so that
# creating or removing one reconverts as well.
#
# tarn leaves an output whose bytes are unchanged as it was, time and all,
# so that the includers of an unchanged header do not recompile. A kept
# header is older than the source it was made from, so the conversion's
# target is BASE.stamp, touched by each conversion, and the generated files
# reach it only through an order-only prerequisite: make then never takes a
# kept header for out of date. The generated files' own recipe runs only
# when one of them is missing.
define tarn_asset
$(foreach s,$(call tarn_symbols_$(1),$(3)),$(eval $(call tarn_claim,$(s),$(2))))
$(if $(tarn_base_owner_$(4)),$(error tarn.mk: $(2) is given twice; list it once, or leave it to its folder))
tarn_base_owner_$(4) := $(2)
tarn_command_$(4) := $(call tarn_command,$(1),$(2),$(3),$(4))
$(if $(call tarn_kept,$(call tarn_stamp_text,$(1),$(2),$(3),$(4)),$(4).command),,$(shell mkdir -p $(dir $(4)))$(file >$(4).command,$(call tarn_stamp_text,$(1),$(2),$(3),$(4))))
$(4).stamp: $(2) $(4).command $(tarn_executable) $(call tarn_options_file,$(1)) $(call tarn_named_files,$(call tarn_options_file,$(1))) $(wildcard $(2).tarn) $(call tarn_own_named_files,$(wildcard $(2).tarn)) $(call tarn_sheet_data,$(1),$(2))
	@mkdir -p $$(@D)
	$$(tarn_command_$(4))
	@touch $$@
$(4).c $(4).h &: | $(4).stamp
	@mkdir -p $$(@D)
	$$(tarn_command_$(4))
$(if $(wildcard $(2)),,$(2):
	@echo "tarn.mk: source file $(2) not found" >&2; exit 1)
TARN_STAMPS += $(4).stamp
tarn_bases += $(4)
TARN_SOURCES += $(4).c
TARN_HEADERS += $(4).h
TARN_OBJECTS += $(4).o
endef

# The output of a source outside the current folder stays inside TARN_DIR:
# ../art/hero.png gives $(TARN_DIR)/__/art/hero.c.
tarn_base = $(TARN_DIR)/$(subst ../,__/,$(basename $(1)))

tarn_cleaning := $(and $(MAKECMDGOALS),$(if $(filter-out $(TARN_CLEAN_GOALS),$(MAKECMDGOALS)),,yes))
ifeq ($(tarn_cleaning),)
$(foreach k,$(sort $(foreach r,$(tarn_records),$(call tarn_field,$(r),1)) $(if $(strip $(TARN_GROUPS)),gfx)),$(eval $(call tarn_write_options,$(k))))
endif

$(foreach r,$(tarn_records),$(eval $(call tarn_asset,$(call tarn_field,$(r),1),$(call tarn_field,$(r),2),$(call tarn_field,$(r),4),$(call tarn_base,$(call tarn_field,$(r),2)))))

# Groups: the pictures of TARN_GROUP_<name> go to one `tarn gfx` call, whose
# one asset is $(TARN_DIR)/<name>.c and .h. The group's own options,
# TARN_GROUP_OPTIONS_<name>, reach tarn as a second options file that tarn
# writes itself ($(TARN_DIR)/<name>.options.tarn, read after the kind's, so
# they win over TARN_GFX_OPTIONS; the first picture's own options file wins
# over both). Of the pictures' own options files tarn reads the first
# picture's only, so only that one is a prerequisite.
tarn_group_base = $(TARN_DIR)/$(1)
tarn_group_options = $(TARN_DIR)/$(1).options.tarn
tarn_group_command = $(strip $(TARN) gfx --config $(call tarn_options_file,gfx) --config $(call tarn_group_options,$(1)) -n $(1) -o $(call tarn_group_base,$(1)) $(TARN_GROUP_$(1)))
tarn_group_sheets = $(strip $(foreach f,$(TARN_GROUP_$(1)),$(call tarn_sheet_data,gfx,$(f))))
tarn_group_stamp_text = $(call tarn_group_command,$(1)) [options file: $(wildcard $(firstword $(TARN_GROUP_$(1))).tarn)]$(if $(call tarn_group_sheets,$(1)), [sheet data: $(call tarn_group_sheets,$(1))])

# $(call tarn_group_write_options,NAME): the group's options file, checked
# and kept by tarn as the kinds' are.
define tarn_group_write_options
tarn_group_written_$(1) := $$(shell $$(TARN) gfx --write-config $(call tarn_group_options,$(1)) $$(TARN_GROUP_OPTIONS_$(1)) 2>&1)
$$(if $$(filter 0,$$(.SHELLSTATUS)),,$$(error tarn.mk: TARN_GROUP_OPTIONS_$(1) ($$(strip $$(TARN_GROUP_OPTIONS_$(1)))) is refused: $$(strip $$(subst Run with --help for more information.,,$$(tarn_group_written_$(1))))))
endef

# $(call tarn_group,NAME): the rule of one group, stamped like an asset's
# (see tarn_asset). Each picture's sections are named after the group and
# its stem (sprites_hero_tiles for hero.png in sprites), so those symbols
# are claimed too: an asset or a group that would define one of them is
# refused, naming both.
define tarn_group
$(if $(shell printf '%s\n' '$(1)' | LC_ALL=C grep -Ex '[A-Za-z][A-Za-z0-9_]*'),,$(error tarn.mk: TARN_GROUPS: "$(1)" cannot name C arrays; give a C identifier that starts with a letter))
$(if $(strip $(TARN_GROUP_$(1))),,$(error tarn.mk: TARN_GROUP_$(1) lists no picture for the group $(1)))
tarn_group_parts_$(1) := $(shell printf '%s\n' $(basename $(notdir $(TARN_GROUP_$(1)))) | LC_ALL=C sed -e 's/[^A-Za-z0-9_]/_/g' -e 's/^[0-9_]/asset_&/')
$$(if $$(filter-out $$(words $$(tarn_group_parts_$(1))),$$(words $$(sort $$(tarn_group_parts_$(1))))),$$(error tarn.mk: two pictures of the group $(1) have the same name ($$(TARN_GROUP_$(1))); rename one of them))
$$(foreach s,$$(call tarn_symbols_gfx,$(1)) $(1)_banks $$(foreach n,$$(tarn_group_parts_$(1)),$$(call tarn_symbols_gfx,$(1)_$$(n)) $(1)_$$(n)_banks),$$(eval $$(call tarn_claim,$$(s),group $(1))))
$(if $(tarn_base_owner_$(call tarn_group_base,$(1))),$(error tarn.mk: group $(1) and $(tarn_base_owner_$(call tarn_group_base,$(1))) would write the same files; rename one of them))
tarn_base_owner_$(call tarn_group_base,$(1)) := group $(1)
tarn_command_group_$(1) := $(call tarn_group_command,$(1))
$(if $(call tarn_kept,$(call tarn_group_stamp_text,$(1)),$(call tarn_group_base,$(1)).command),,$(shell mkdir -p $(TARN_DIR))$(file >$(call tarn_group_base,$(1)).command,$(call tarn_group_stamp_text,$(1))))
$(call tarn_group_base,$(1)).stamp: $(TARN_GROUP_$(1)) $(call tarn_group_base,$(1)).command $(tarn_executable) $(call tarn_options_file,gfx) $(call tarn_group_options,$(1)) $(call tarn_named_files,$(call tarn_options_file,gfx) $(call tarn_group_options,$(1))) $(wildcard $(firstword $(TARN_GROUP_$(1))).tarn) $(call tarn_own_named_files,$(wildcard $(firstword $(TARN_GROUP_$(1))).tarn)) $(call tarn_group_sheets,$(1))
	@mkdir -p $$(@D)
	$$(tarn_command_group_$(1))
	@touch $$@
$(call tarn_group_base,$(1)).c $(call tarn_group_base,$(1)).h &: | $(call tarn_group_base,$(1)).stamp
	@mkdir -p $$(@D)
	$$(tarn_command_group_$(1))
$(foreach f,$(TARN_GROUP_$(1)),$(if $(wildcard $(f)),,$(f):$(tarn_newline)	@echo "tarn.mk: source file $(f) of the group $(1) not found" >&2; exit 1$(tarn_newline)))
TARN_STAMPS += $(call tarn_group_base,$(1)).stamp
tarn_bases += $(call tarn_group_base,$(1))
TARN_SOURCES += $(call tarn_group_base,$(1)).c
TARN_HEADERS += $(call tarn_group_base,$(1)).h
TARN_OBJECTS += $(call tarn_group_base,$(1)).o
endef

ifeq ($(tarn_cleaning),)
$(foreach g,$(TARN_GROUPS),$(eval $(call tarn_group_write_options,$(g))))
endif
$(foreach g,$(TARN_GROUPS),$(eval $(call tarn_group,$(g))))

# The rule of one data file named after the include, from earlier versions:
# the list must be known here, for the names and the header of all assets.
tarn_pack_rule = $(error tarn.mk: list $(1) in TARN_DATA before the include instead of calling tarn_pack_rule)

# The header of all assets includes each asset's header relative to its own
# folder when they lie below it. Its text is kept in a stamp like the
# command lines, so that adding or removing an asset rewrites the header,
# which is a copy of the stamp.
tarn_hash := \#
tarn_header_dir := $(dir $(TARN_HEADER))
tarn_header_guard := TARN_ASSETS_$(shell printf '%s\n' $(notdir $(TARN_HEADER)) | LC_ALL=C sed -e 's/[^A-Za-z0-9_]/_/g' | tr a-z A-Z)
tarn_included := $(foreach h,$(TARN_HEADERS),$(if $(filter $(tarn_header_dir)%,$(h)),$(patsubst $(tarn_header_dir)%,%,$(h)),$(abspath $(h))))
tarn_header_text := /* Written by tarn.mk: the headers of every asset. */$(tarn_newline)$(tarn_hash)ifndef $(tarn_header_guard)$(tarn_newline)$(tarn_hash)define $(tarn_header_guard)$(tarn_newline)$(tarn_newline)$(subst @NL@,$(tarn_newline),$(subst @NL@ ,@NL@,$(foreach h,$(tarn_included),$(tarn_hash)include "$(h)"@NL@)))$(tarn_newline)$(tarn_hash)endif
$(if $(call tarn_kept,$(tarn_header_text),$(TARN_HEADER).stamp),,$(shell mkdir -p $(tarn_header_dir))$(file >$(TARN_HEADER).stamp,$(tarn_header_text)))

$(TARN_HEADER): $(TARN_HEADERS) $(TARN_HEADER).stamp
	@cp $(TARN_HEADER).stamp $@

# The conversions run in a first pass, as the remaking of a makefile that
# depends on every asset's stamp: make reads all file times again after
# remaking a makefile, so a header that a conversion rewrote is seen as new
# by the includers in the same run, and one it kept is seen as old. make -n
# and -q would run the recipes of a makefile too, so for them (and -t) the
# makefile is not included: they report the conversions through the stamps,
# converting nothing. Goals that need no asset (TARN_CLEAN_GOALS) skip the
# first pass as well.
tarn_conversions := $(TARN_DIR)/tarn_conversions.mk
tarn_asking := $(findstring n,$(firstword -$(MAKEFLAGS)))$(findstring q,$(firstword -$(MAKEFLAGS)))$(findstring t,$(firstword -$(MAKEFLAGS)))
ifeq ($(tarn_asking)$(tarn_cleaning),)
$(tarn_conversions): $(TARN_STAMPS)
	@mkdir -p $(@D)
	@echo '# Written by tarn.mk: the time of the last conversion.' > $@
include $(tarn_conversions)
endif

# The files of assets an earlier run converted and this one does not list
# (a picture removed from a folder, a name taken out of a variable) are
# removed, so that a source still including such a header fails instead of
# building with stale arrays. $(TARN_DIR)/tarn_outputs.list keeps the bases
# of the last run's assets; only the files tarn.mk makes of those bases, and
# only inside TARN_DIR, are removed. Not for -n, -q and -t, which change
# nothing, nor for the goals that need no asset.
tarn_outputs_list := $(TARN_DIR)/tarn_outputs.list
ifeq ($(tarn_asking)$(tarn_cleaning),)
tarn_previous_bases := $(shell cat $(tarn_outputs_list) 2>/dev/null)
tarn_gone := $(filter $(TARN_DIR)/%,$(filter-out $(tarn_bases),$(tarn_previous_bases)))
$(if $(tarn_gone),$(shell rm -f $(foreach b,$(tarn_gone),$(b).c $(b).h $(b).o $(b).stamp $(b).command)))
$(if $(call tarn_same,$(strip $(tarn_previous_bases)),$(strip $(tarn_bases))),,$(shell mkdir -p $(TARN_DIR))$(file >$(tarn_outputs_list),$(strip $(tarn_bases))))
endif

.DEFAULT_GOAL := $(tarn_saved_goal)
