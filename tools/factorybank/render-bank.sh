#!/usr/bin/env bash
# Renders every preset of the factory bank through the built plug-in (loaded by the command-line
# host as any CLAP host loads it) into one WAV file each, with the start-up sound beside them, and
# prints each file's peak and RMS level; with sox installed also a spectrogram PNG of each.
#
#   bash tools/factorybank/render-bank.sh BUILD_FOLDER [OUT_FOLDER]   (default OUT: BUILD/factory-bank)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:?usage: render-bank.sh BUILD_FOLDER [OUT_FOLDER]}
OUT=${2:-$BUILD/factory-bank}
HOST="$BUILD/tools/host/korvane-host"
PLUGIN="$BUILD/src/Korvane.clap"
BANK=data/Korvane.data/Presets/Korvane
mkdir -p "$OUT"

# A chord held, then a phrase: sustained, released and plucked sounds all show.
NOTES="0:C3:0.8:1.5, 0:G3:0.8:1.5, 0:C4:0.8:1.5, 0:E4:0.8:1.5, 1.75:G4:0.9:0.25, 2:A4:0.8:0.25, 2.25:C5:0.9:0.5, 2.75:E4:0.7:0.75"
render() { # OUT.wav [host options]
    local wav=$1
    shift
    KORVANE_LOG=stderr "$HOST" "$PLUGIN" --out "$wav" --notes "$NOTES" --seconds 4.5 "$@" 2>>"$OUT/render.log"
    if command -v sox >/dev/null; then sox -V1 "$wav" -n remix 1,2 spectrogram -x 600 -y 257 -o "${wav%.wav}.png"; fi
}
: >"$OUT/render.log"
render "$OUT/Start-up.wav"
find "$BANK" -name "*.vkp" -print0 | sort -z | while IFS= read -r -d '' preset; do
    name=$(basename "$preset" .vkp)
    render "$OUT/${name// /-}.wav" --load-state "$preset"
done
