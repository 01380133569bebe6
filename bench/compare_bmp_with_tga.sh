#!/usr/bin/env bash
# Times pelorin on a BMP against pelorin on a TGA of the same pixels, with
# cp of the BMP beside them, and reports the median wall times, their
# ratios, how the BMP/TGA ratio spreads over the rounds and the peak
# resident memory of each.
#
#   bench/compare_bmp_with_tga.sh [-b BUILD_DIR] [-s "SIZES"] [-p "PATTERNS"] [-k "KINDS"] [-r ROUNDS] [-w WORK_DIR]
#
# BUILD_DIR   holds pelorin, pelorin_make_tga and pelorin_make_bmp
#             (-DPELORIN_BENCHMARKS=ON); default: build
# SIZES       square image sizes in pixels; default: "8192"
# PATTERNS    random and/or gradient; default: "random gradient"
# KINDS       24 (24-bit), 32 (32-bit with alpha), 32x (32-bit with every
#             fourth byte 0, which a BMP decoder must look at in every
#             pixel before it knows the picture is opaque); default:
#             "24 32 32x"
# ROUNDS      timed runs of each program per image; default: 21
# WORK_DIR    where the inputs and outputs go; default: a new directory
#             under ${TMPDIR:-/tmp}, removed at the end
#
# The BMP (40-byte info header, uncompressed, bottom-up) and the TGA
# (uncompressed, bottom-left origin) store the same bytes after their
# headers, and for 24 and 32 give the same tic.ici, which is checked. Each
# round runs the three once through hyperfine -N (no shell in between), in
# an order that rotates from round to round so that none always meets
# another's leftovers, with each output deleted before its run. Everything
# stays in the page cache, as a freshly exported image would. The spread is
# the BMP/TGA ratio of each round, which cancels much of the load that
# other work puts on the machine during that round: its 25th and 75th
# percentiles. Nothing here judges the figures: timing is for people to
# read, never a pass or fail.
set -euo pipefail
export LC_ALL=C

build_dir=build
sizes="8192"
patterns="random gradient"
kinds="24 32 32x"
rounds=21
work_dir=

while getopts "b:s:p:k:r:w:h" option; do
  case $option in
    b) build_dir=$OPTARG ;;
    s) sizes=$OPTARG ;;
    p) patterns=$OPTARG ;;
    k) kinds=$OPTARG ;;
    r) rounds=$OPTARG ;;
    w) work_dir=$OPTARG ;;
    *) sed -n '2,20p' "$0"; exit 2 ;;
  esac
done

pelorin=$(realpath "$build_dir/pelorin")
make_tga=$(realpath "$build_dir/pelorin_make_tga")
make_bmp=$(realpath "$build_dir/pelorin_make_bmp")
for program in "$pelorin" "$make_tga" "$make_bmp"; do
  [[ -x $program ]] || { echo "missing $program (configure with -DPELORIN_BENCHMARKS=ON and build)" >&2; exit 2; }
done
command -v hyperfine >/dev/null || { echo "hyperfine is needed (Debian package hyperfine)" >&2; exit 2; }
cp_program=$(command -v cp)

if [[ -z $work_dir ]]; then
  work_dir=$(mktemp -d "${TMPDIR:-/tmp}/pelorin-bench.XXXXXX")
  trap 'rm -rf "$work_dir"' EXIT
fi
mkdir -p "$work_dir"

# The p-th percentile (0 to 100) of the numbers on stdin, interpolated.
percentile() {
  sort -g | awk -v p="$1" '{ v[NR] = $1 } END {
    at = 1 + (NR - 1) * p / 100; i = int(at); f = at - i
    print (i < NR) ? v[i] + f * (v[i + 1] - v[i]) : v[i] }'
}

# Peak resident set in MiB, from GNU time; "n/a" without it.
peak_rss_mib() {
  if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -f %M -o "$work_dir/rss" "$@" </dev/null >/dev/null
    awk '{ printf "%.1f", $1 / 1024 }' "$work_dir/rss"
  else
    "$@" </dev/null >/dev/null
    echo n/a
  fi
}

ms() { awk -v t="$1" 'BEGIN { printf "%.1f", t * 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "pelorin: $pelorin"
echo "cpu:     $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ //') ($(nproc) cores)"
echo "load:    $(cut -d' ' -f1-3 /proc/loadavg) at the start"
echo "rounds:  $rounds, pelorin on the TGA, pelorin on the BMP and cp of the BMP in rotating order"
echo
dashes() { printf -- '-%.0s' $(seq "$1"); }
printf '| %-24s | %9s | %9s | %7s | %15s | %9s | %6s | %7s | %7s |\n' image "TGA" "BMP" "BMP/TGA" \
  "rounds' 25-75%" "cp of BMP" "BMP/cp" "TGA RSS" "BMP RSS"
printf '|%s|%s:|%s:|%s:|%s:|%s:|%s:|%s:|%s:|\n' "$(dashes 26)" "$(dashes 10)" "$(dashes 10)" \
  "$(dashes 8)" "$(dashes 16)" "$(dashes 10)" "$(dashes 7)" "$(dashes 8)" "$(dashes 8)"

for size in $sizes; do
  for kind in $kinds; do
    for pattern in $patterns; do
      dir="$work_dir/${size}-${kind}-${pattern}"
      mkdir -p "$dir/tga" "$dir/bmp"
      tga="$dir/tga/source.tga"
      bmp="$dir/bmp/source.bmp"
      "$make_tga" "$size" "$size" "$pattern" "$tga" "$kind"
      "$make_bmp" "$size" "$size" "$pattern" "$bmp" "$kind"
      tga_output="$dir/tga/tic.ici"
      bmp_output="$dir/bmp/tic.ici"
      copy="$dir/copy.bmp"

      # One untimed run each; it also checks that the conversions succeeded.
      rm -f "$tga_output" "$bmp_output" "$copy"
      "$pelorin" "$tga" </dev/null >/dev/null
      "$pelorin" "$bmp" </dev/null >/dev/null
      "$cp_program" "$bmp" "$copy"
      expected_bytes=$((3 * size * size))
      for output in "$tga_output" "$bmp_output"; do
        actual_bytes=$(stat -c %s "$output")
        if [[ $actual_bytes -ne $expected_bytes ]]; then
          echo "$output has $actual_bytes bytes, expected $expected_bytes" >&2
          exit 1
        fi
      done
      # A 32-bit TGA keeps its zero alpha; the BMP's zero fourth bytes make it opaque.
      if [[ $kind != 32x ]] && ! cmp -s "$tga_output" "$bmp_output"; then
        echo "the TGA and the BMP of ${size}x${size} $kind $pattern give different tic.ici" >&2
        exit 1
      fi

      : >"$dir/tga.times"
      : >"$dir/bmp.times"
      : >"$dir/cp.times"
      : >"$dir/ratios"
      for ((round = 0; round < rounds; ++round)); do
        order=()
        for ((i = 0; i < 3; ++i)); do
          case $(((round + i) % 3)) in
            0) order+=(-n tga --prepare "rm -f $tga_output" "$pelorin $tga") ;;
            1) order+=(-n bmp --prepare "rm -f $bmp_output" "$pelorin $bmp") ;;
            2) order+=(-n cp --prepare "rm -f $copy" "$cp_program $bmp $copy") ;;
          esac
        done
        hyperfine -N --runs 1 --style none --export-csv "$dir/round.csv" "${order[@]}" >/dev/null 2>&1
        # Columns: command,mean,...; one row per command, in seconds.
        awk -F, -v dir="$dir" 'NR > 1 { print $2 >> (dir "/" $1 ".times"); t[$1] = $2 }
          END { print t["bmp"] / t["tga"] >> (dir "/ratios") }' "$dir/round.csv"
      done

      tga_median=$(percentile 50 <"$dir/tga.times")
      bmp_median=$(percentile 50 <"$dir/bmp.times")
      cp_median=$(percentile 50 <"$dir/cp.times")
      spread="$(percentile 25 <"$dir/ratios" | xargs printf '%.2f')-$(percentile 75 <"$dir/ratios" | xargs printf '%.2f')"
      rm -f "$tga_output" "$bmp_output" "$copy"
      tga_rss=$(peak_rss_mib "$pelorin" "$tga")
      bmp_rss=$(peak_rss_mib "$pelorin" "$bmp")
      printf '| %-24s | %6s ms | %6s ms | %7s | %15s | %6s ms | %6s | %3s MiB | %3s MiB |\n' \
        "${size}x${size} $kind $pattern" "$(ms "$tga_median")" "$(ms "$bmp_median")" \
        "$(ratio "$bmp_median" "$tga_median")" "$spread" "$(ms "$cp_median")" \
        "$(ratio "$bmp_median" "$cp_median")" "$tga_rss" "$bmp_rss"
      rm -rf "$dir"
    done
  done
done
echo
echo "load:    $(cut -d' ' -f1-3 /proc/loadavg) at the end"
