# tarn.mk: the conversions of tarn_add_assets() for builds that use Make
# without CMake (GNU make 4.3 or later). Include it after setting the
# variables you need, then name the generated files as prerequisites:
#
#   include /usr/local/share/tarn/tarn.mk
#   game: main.o $(TARN_DIR)/title.o $(TARN_DIR)/level1.o
#   main.o: $(TARN_DIR)/title.h $(TARN_DIR)/level1.h
#
# Pattern rules (each asset gives one C file and its header, in TARN_DIR,
# under the asset's path without its extension):
#
#   $(TARN_DIR)/%.c and %.h from %.png or %.bmp    tarn gfx $(TARN_GFX_OPTIONS)
#   $(TARN_DIR)/%.c and %.h from %.bin             tarn pack $(TARN_PACK_OPTIONS)
#
# and for data of another extension, one line per file:
#
#   $(eval $(call tarn_pack_rule,data/credits.txt))
#
# Options of one asset go into its options file, the asset's path plus
# .tarn (title.png.tarn, one `option = value` a line), which tarn reads by
# itself and which the rules list as a prerequisite when it exists. Symbols
# are named after the file (title.png: title_tiles, title_palette; see
# title.h); two assets of one program must differ in their names.
#
# Everything the handheld needs of the arrays is in them already: tarn aligns
# each one to 4 bytes. Give tiles, bitmaps and maps that are decompressed
# into video memory -z lz77-vram, never plain lz77.

TARN ?= tarn
TARN_DIR ?= tarn_assets
TARN_GFX_OPTIONS ?=
TARN_PACK_OPTIONS ?=

# Secondary expansion lets a rule list the asset's options file only when it
# exists; it changes nothing in rules whose prerequisites hold no "$$".
.SECONDEXPANSION:

# A pattern rule with two targets makes both with one run of its recipe.
$(TARN_DIR)/%.c $(TARN_DIR)/%.h: %.png $$(wildcard %.png.tarn)
	@mkdir -p $(@D)
	$(TARN) gfx $(TARN_GFX_OPTIONS) -o $(TARN_DIR)/$* $<

$(TARN_DIR)/%.c $(TARN_DIR)/%.h: %.bmp $$(wildcard %.bmp.tarn)
	@mkdir -p $(@D)
	$(TARN) gfx $(TARN_GFX_OPTIONS) -o $(TARN_DIR)/$* $<

$(TARN_DIR)/%.c $(TARN_DIR)/%.h: %.bin $$(wildcard %.bin.tarn)
	@mkdir -p $(@D)
	$(TARN) pack $(TARN_PACK_OPTIONS) -o $(TARN_DIR)/$* $<

# $(call tarn_pack_rule,FILE): the rule of one data file of any extension.
define tarn_pack_rule
$(TARN_DIR)/$(basename $(1)).c $(TARN_DIR)/$(basename $(1)).h &: $(1) $(wildcard $(1).tarn)
	@mkdir -p $$(@D)
	$$(TARN) pack $$(TARN_PACK_OPTIONS) -o $(TARN_DIR)/$(basename $(1)) $(1)
endef
