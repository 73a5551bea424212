#!/usr/bin/env bash
# The pictures of docs/screenshots/ are those scripts/screenshots makes of the
# program as it is: a window changed without its picture remade fails here,
# naming the pictures to remake (scripts/screenshots) and commit.
set -euo pipefail
: "${ORFELIK_SOURCE_DIR:?ORFELIK_SOURCE_DIR must name the source tree}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ORFELIK_SOURCE_DIR"/docs/screenshots/*.png "$work/"
changed=$("$ORFELIK_SOURCE_DIR/scripts/screenshots" "$1" "$work")
if [ -n "$changed" ]; then
    echo "not as the program draws them now (remake them with scripts/screenshots):" \
        "$(for file in $changed; do printf '%s ' "${file##*/}"; done)"
    exit 1
fi
echo "every picture of docs/screenshots is as the program draws it"
