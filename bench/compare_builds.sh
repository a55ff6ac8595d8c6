#!/usr/bin/env bash
# Checks that two builds write the same streams and decode them to the same
# bytes: each program of OLD_BIN and NEW_BIN (folders holding
# quelvoran-trevalin and quelvoran-morsquet) compresses every FILE, the
# streams are compared byte for byte, and each build decodes its own stream
# back to the file.
#
#   bench/compare_builds.sh OLD_BIN NEW_BIN FILE...
#
# For the corpus: bench/compare_builds.sh old/apps build/release/apps "$CORPUS_DIR"/*
set -euo pipefail
(($# >= 3)) || { echo "usage: $0 OLD_BIN NEW_BIN FILE..." >&2; exit 2; }
old_bin=$1 new_bin=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for file in "$@"; do
  name=$(basename "$file")
  for program in quelvoran-trevalin quelvoran-morsquet; do
    for side in old new; do
      bin=$old_bin
      [ "$side" = new ] && bin=$new_bin
      mkdir -p "$work/$side"
      cp "$file" "$work/$side/$name"
      "$bin/$program" "$work/$side/$name" >/dev/null
      mv "$work/$side/$name.Quelvoran" "$work/$side/stream"
      rm "$work/$side/$name"
      cp "$work/$side/stream" "$work/$side/$name.Quelvoran"
      "$bin/$program" "$work/$side/$name.Quelvoran" >/dev/null
      cmp -s "$file" "$work/$side/$name" || { echo "!! $program ($side) does not restore $name"; failed=1; }
      rm -f "$work/$side/$name" "$work/$side/$name.Quelvoran"
    done
    if cmp -s "$work/old/stream" "$work/new/stream"; then
      echo "same  $program $name ($(stat -c %s "$work/new/stream") bytes)"
    else
      echo "!! $program writes another stream for $name"
      failed=1
    fi
  done
done
exit $failed
