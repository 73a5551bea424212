#!/usr/bin/env bash
# The scripts that make committed sound files give the same bytes on every
# run: each is run twice in a copy of its folder, the second time in a later
# second of the clock (so a time written into a file shows), and the two
# results compared.
# The recording template must also be the one committed (a plain WAV, the same
# on every sox); the fuzz corpus holds encoders' version strings, and the demo
# espeak-ng's voice, which another Debian release may change.
source "$(dirname "$0")/../install/lib.sh"
for tool in sox espeak-ng iconv; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/deps --test installs it)"; exit 77; }
done

# generator, what it makes (a file or folder below the tree)
while read -r script made; do
    for run in 1 2; do
        tree=$T/$run/$(basename "$script")
        mkdir -p "$tree/$(dirname "$script")" "$tree/$(dirname "$made")"
        cp "$ORFELIK_SOURCE_DIR/$script" "$tree/$script"
        started=$(date +%s)
        bash "$tree/$script" >/dev/null
        while [ "$(date +%s)" = "$started" ]; do sleep 0.05; done
    done
    check "$script makes $made" test -e "$T/1/$(basename "$script")/$made"
    check "$script gives the same bytes twice" \
        diff <(tree_sums "$T/1/$(basename "$script")") <(tree_sums "$T/2/$(basename "$script")")
done <<'TABLE'
scripts/make-template assets/Nado.wav
tests/fuzz/make-sound-corpus tests/fuzz/corpus/fuzz_sound
scripts/make-demo assets/demo
TABLE
check "assets/Nado.wav is what scripts/make-template makes" \
    cmp "$ORFELIK_SOURCE_DIR/assets/Nado.wav" "$T/1/make-template/assets/Nado.wav"
finish
