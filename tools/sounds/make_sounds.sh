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
# speaks TEXT at espeak-ng's own PITCH (0-99), applies the sox effects (any
# pitch shift there stays within 200 cents, so the voice keeps its natural
# formants), then trims the silence at both ends (down to -50 dB at the start, -40 dB at the end), so that the fade-in (4 ms)
# and the fade-out (FADEOUT s) land on the voice itself and not on silence
# that the effects added; writes mono 16-bit 22050 Hz normalised to -1 dBFS.
voice() {
    name=$1 text=$2 speed=$3 pitch=$4 fadeout=$5
    shift 5
    espeak-ng -v ja -s "$speed" -p "$pitch" -w "$tmp/$name-raw.wav" "$text"
    sox -R "$tmp/$name-raw.wav" -r 22050 -c 1 "$tmp/$name-fx.wav" "$@"
    sox -R "$tmp/$name-fx.wav" "$tmp/$name-trim.wav" \
        silence 1 0.002 0.3% reverse silence 1 0.002 1% reverse
    sox -R "$tmp/$name-trim.wav" -r 22050 -c 1 -b 16 -e signed-integer "$out/$name.wav" \
        fade h 0.004 0 "$fadeout" gain -n -1
}

# ヘ: a quick, high "he"
voice he   "へ"     260 95  0.04 pitch 150 tempo 1.05
# ヘビ: "hebi", bright and snappy
voice hebi "へび"   230 95  0.06 pitch 150
# ウワ: a startled "uwaa!", rising and long enough to be heard as a fright
voice uwa  "うわあっ" 120 99  0.12 pitch 200
# ビ: "bi"
voice bi   "び"     200 95  0.06 pitch 150
# さぁ…: a drawn-out "saa…", slowed, falling, with a little room and a long fade
voice saa  "さあああ" 70 45 0.8 tempo 0.6 pitch 100 \
    pad 0 0.5 chorus 0.8 0.9 45 0.35 0.3 2 -t reverb 40 50 70

/usr/bin/python3 "$here/synth.py" "$out"

for f in "$out"/*.wav; do
    printf '%-12s %s\n' "$(basename "$f")" "$(sox --i "$f" | awk -F': ' '/Sample Rate|Precision|Duration/ {printf "%s  ", $2}')"
done
