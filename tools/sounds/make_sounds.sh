#!/bin/sh
# Makes every sound of ヘビ鍵 into assets/sounds/.
#  - voice clips: espeak-ng's Japanese voice, shaped with sox
#  - effects: computed by synth.py (no recordings)
# Needs: espeak-ng, sox, /usr/bin/python3.  Re-runnable; overwrites the files.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../../assets/sounds"}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# voice NAME TEXT SPEED PITCH FADEOUT SOX-EFFECTS...
# speaks TEXT, trims the silence at both ends, applies the effects, fades
# in (4 ms) and out (FADEOUT s), then writes mono 16-bit 22050 Hz
# normalised to -1 dBFS.
voice() {
    name=$1 text=$2 speed=$3 pitch=$4 fadeout=$5
    shift 5
    espeak-ng -v ja -s "$speed" -p "$pitch" -w "$tmp/$name-raw.wav" "$text"
    sox -R "$tmp/$name-raw.wav" "$tmp/$name-trim.wav" \
        silence 1 0.002 0.3% reverse silence 1 0.002 0.3% reverse
    sox -R "$tmp/$name-trim.wav" -r 22050 -c 1 "$tmp/$name-fx.wav" "$@"
    sox -R "$tmp/$name-fx.wav" -r 22050 -c 1 -b 16 -e signed-integer "$out/$name.wav" \
        fade t 0.004 0 "$fadeout" gain -n -1
}

# ヘ: a quick, high "he"
voice he   "へ"     260 70  0.03 pitch 300 tempo 1.05
# ヘビ: "hebi", bright and snappy
voice hebi "へび"   230 70  0.04 pitch 300
# ウワ: a startled "uwa"
voice uwa  "うわ"   240 80  0.03 pitch 400 tempo 0.88
# ビ: "bi"
voice bi   "び"     200 70  0.05 pitch 300
# さぁ…: a drawn-out "saa…", slowed, falling, with a little room and a long fade
voice saa  "さあああ" 70 45 1.4 tempo 0.6 pitch 100 \
    pad 0 0.5 chorus 0.8 0.9 45 0.35 0.3 2 -t reverb 40 50 70

/usr/bin/python3 "$here/synth.py" "$out"

for f in "$out"/*.wav; do
    printf '%-12s %s\n' "$(basename "$f")" "$(sox --i "$f" | awk -F': ' '/Sample Rate|Precision|Duration/ {printf "%s  ", $2}')"
done
