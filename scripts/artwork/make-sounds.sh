#!/usr/bin/env bash
# Synthesises the notification sounds with sox: mono, 44.1 kHz, 16-bit PCM,
# each peak-normalised below full scale so nothing clips.
# Usage: make-sounds.sh <public dir>
set -euo pipefail
out="${1:?usage: make-sounds.sh <public dir>}/sounds"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fmt=(-r 44100 -c 1 -b 16 -e signed-integer)

# tone FILE SECONDS DELAY SYNTH-ARGS... : one voice starting after DELAY
# seconds, decaying (logarithmic fade) over its length.
tone() {
  local file=$1 len=$2 delay=$3
  shift 3
  local pad=()
  [[ $delay != 0 ]] && pad=(pad "$delay")
  sox -R -n "${fmt[@]}" "$work/$file.wav" synth "$len" "$@" fade l 0.004 "$len" "$(awk "BEGIN{print $len-0.01}")" "${pad[@]}"
}

# finish ID SECONDS PEAK-DB VOICES... : mixes the voices, trims to length,
# smooths the ends and normalises the peak to PEAK-DB dBFS.
finish() {
  local id=$1 len=$2 peak=$3
  shift 3
  local inputs=()
  for v in "$@"; do inputs+=("$work/$v.wav"); done
  if ((${#inputs[@]} > 1)); then
    sox -R -m "${inputs[@]}" "${fmt[@]}" "$work/mix.wav"
  else
    cp "${inputs[0]}" "$work/mix.wav"
  fi
  sox -R "$work/mix.wav" "${fmt[@]}" "$work/long.wav" pad 0 "$len"
  sox -R "$work/long.wav" "${fmt[@]}" "$out/velmo-$id.wav" trim 0 "$len" fade q 0.002 "$len" 0.008 gain -n "$peak"
  rm -f "$work"/*.wav
}

# ping: a clear high tone with a soft octave.
tone a 0.45 0 sine 1760
tone b 0.30 0 sine 3520 vol 0.3
finish ping 0.45 -3 a b

# blip: a short upward chirp.
tone a 0.15 0 sine 880:1320
finish blip 0.15 -4 a

# chime: two notes a fifth apart.
tone a 0.75 0 sine 1046.5
tone b 0.75 0.14 sine 1568
tone c 0.40 0.14 sine 3136 vol 0.15
finish chime 0.9 -3 a b c

# tick: a tiny woody click.
tone a 0.07 0 sine 2400
tone b 0.03 0 pinknoise vol 0.6
finish tick 0.07 -6 a b

# marimba: two mallet notes, fundamental plus the quickly dying fourth partial.
tone a 0.40 0 sine 659.25
tone b 0.12 0 sine 2637 vol 0.35
tone c 0.45 0.15 sine 880
tone d 0.12 0.15 sine 3520 vol 0.35
finish marimba 0.6 -3 a b c d

# glass: bright inharmonic partials with a long ring and a slight shimmer.
tone a 1.0 0 sine 2093
tone b 0.8 0 sine 2960 vol 0.5
tone c 0.5 0 sine 5270 vol 0.25
sox -R -m "$work/a.wav" "$work/b.wav" "$work/c.wav" "${fmt[@]}" "$work/g.wav" tremolo 7 15
rm -f "$work"/[abc].wav
finish glass 1.0 -4 g

# pluck: a plucked string.
sox -R -n "${fmt[@]}" "$work/a.wav" synth 0.4 pluck 440 fade l 0.002 0.4 0.38
sox -R -n "${fmt[@]}" "$work/b.wav" synth 0.4 pluck 659.25 fade l 0.002 0.4 0.38 vol 0.5
finish pluck 0.4 -3 a b

# bubble: two quick rising bubbles.
tone a 0.12 0 sine 420:1300
tone b 0.14 0.13 sine 520:1600
finish bubble 0.3 -4 a b

# bells: a falling arpeggio of bell tones (inharmonic partials).
i=0
for f in 1568 1318.5 1046.5; do
  d=$(awk "BEGIN{print $i*0.17}")
  l=$(awk "BEGIN{print 1.25-$d}")
  tone "n${i}a" "$l" "$d" sine "$f"
  tone "n${i}b" "$(awk "BEGIN{print $l*0.6}")" "$d" sine "$(awk "BEGIN{print $f*2.756}")" vol 0.3
  tone "n${i}c" "$(awk "BEGIN{print $l*0.3}")" "$d" sine "$(awk "BEGIN{print $f*5.404}")" vol 0.12
  i=$((i + 1))
done
finish bells 1.25 -3 n0a n0b n0c n1a n1b n1c n2a n2b n2c

# knock: two soft knocks on wood.
for k in 0 1; do
  d=$(awk "BEGIN{print $k*0.17}")
  tone "k${k}a" 0.11 "$d" sine 190
  tone "k${k}b" 0.04 "$d" brownnoise vol 0.7
done
finish knock 0.35 -4 k0a k0b k1a k1b

# whoosh: filtered noise that swells and fades.
sox -R -n "${fmt[@]}" "$work/a.wav" synth 0.55 pinknoise lowpass 2400 highpass 300 fade h 0.25 0.55 0.3
finish whoosh 0.55 -5 a

# drop: a water drop, a quick upward sweep with an echo.
tone a 0.16 0 sine 700:1900
tone b 0.12 0.16 sine 700:1900 vol 0.3
finish drop 0.3 -4 a b

# sparkle: a run of high glints.
i=0
for f in 2637 3136 3520 4186 5274; do
  d=$(awk "BEGIN{print $i*0.09}")
  tone "s$i" "$(awk "BEGIN{print 0.8-$d}")" "$d" sine "$f" vol 0.6
  i=$((i + 1))
done
finish sparkle 0.8 -5 s0 s1 s2 s3 s4

# pop: a short falling pop.
tone a 0.12 0 sine 900:180
finish pop 0.12 -4 a
