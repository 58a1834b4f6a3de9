#!/bin/sh
# A stand-in web browser for the tests: writes its arguments, each ended by a
# NUL byte, to a new file "*.args" in the folder $QELTO_RECORD_DIR.
out=$(mktemp "$QELTO_RECORD_DIR/call.XXXXXX") || exit 1
for a in "$@"; do printf '%s\0' "$a"; done >"$out.part"
mv "$out.part" "$out.args"
rm -f "$out"
