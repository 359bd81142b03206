# Run by a conversion of tarn_add_assets(): writes the dependency file that
# makes the next build convert the asset again when its options file is
# edited (the file itself is named when it exists) or created or removed
# (the asset's folder is named: its time changes when a file is created or
# removed in it). Set DEPFILE, TARGET, FOLDER and OPTIONS_FILE.
set(entries "${FOLDER}")
if(EXISTS "${OPTIONS_FILE}")
  list(APPEND entries "${OPTIONS_FILE}")
endif()
# Blanks in a path are escaped, as the dependency file's syntax needs.
list(TRANSFORM entries REPLACE " " "\\\\ ")
string(REPLACE " " "\\ " target "${TARGET}")
list(JOIN entries " " joined)
file(WRITE "${DEPFILE}" "${target}: ${joined}\n")
