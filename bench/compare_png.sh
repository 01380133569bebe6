#!/usr/bin/env bash
# Times pelorin converting PNG files against libspng decoding the same files
# alone, and beside them ffmpeg and ImageMagick converting them to RGB 5-6-5.
# Reports median wall and CPU times, pelorin's ratio to the decode alone,
# and each program's peak resident memory.
#
#   bench/compare_png.sh [-b BUILD_DIR] [-i "INPUTS"] [-s SIZE] [-o "OTHERS"] [-r ROUNDS] [-w WORK_DIR]
#
# BUILD_DIR   holds pelorin, pelorin_make_png and pelorin_png_decode_only
#             (-DPELORIN_BENCHMARKS=ON); default: build
# INPUTS      photo (4096x4096 RGBA), gradient (8192x8192 RGB), interlaced
#             (4096x4096 RGBA photo, Adam7); default: all three
# SIZE        makes every input SIZExSIZE instead, for a quick run
# OTHERS      other converters to time: ffmpeg and/or imagemagick; default:
#             both; "" for none
# ROUNDS      timed runs of each program per input; default: 21
# WORK_DIR    where the inputs and outputs go; default: a new directory
#             under ${TMPDIR:-/tmp}, removed at the end
#
# Decoding dominates a PNG conversion, so the yardstick is
# pelorin_png_decode_only: the same libspng, row by row to 8-bit RGBA, rows
# thrown away. The others write what comes nearest to ICI:
#   ffmpeg -v error -i IN.png -f rawvideo -pix_fmt rgb565le -y OUT.raw
#   convert-im6.q16 IN.png -alpha off -define bmp:subtype=RGB565 OUT.bmp
# ImageMagick 6 has no raw 5-6-5 output; a 16-bit BMP with 5-6-5 bit fields
# is its nearest, and it writes one only for a picture without alpha.
# Neither keeps alpha, and each runs as Debian sets it up (ImageMagick with
# its resource policy, up to 2 threads).
#
# Each round runs every program once through hyperfine -N (no shell in
# between), in an order that rotates from round to round so that none
# always meets another's leftovers, and each output is deleted before its
# run. Everything stays in the page cache, as a freshly saved picture
# would. Nothing here judges the figures: timing is for people to read,
# never a pass or fail.
set -euo pipefail
export LC_ALL=C
# The caller's ImageMagick and OpenMP settings would change what is timed.
unset MAGICK_THREAD_LIMIT MAGICK_MEMORY_LIMIT MAGICK_MAP_LIMIT MAGICK_AREA_LIMIT \
  MAGICK_DISK_LIMIT MAGICK_CONFIGURE_PATH OMP_NUM_THREADS

build_dir=build
inputs="photo gradient interlaced"
size=
others="ffmpeg imagemagick"
rounds=21
work_dir=

while getopts "b:i:s:o:r:w:h" option; do
  case $option in
    b) build_dir=$OPTARG ;;
    i) inputs=$OPTARG ;;
    s) size=$OPTARG ;;
    o) others=$OPTARG ;;
    r) rounds=$OPTARG ;;
    w) work_dir=$OPTARG ;;
    *) sed -n '2,18p' "$0"; exit 2 ;;
  esac
done

pelorin=$(realpath "$build_dir/pelorin")
make_png=$(realpath "$build_dir/pelorin_make_png")
decode_only=$(realpath "$build_dir/pelorin_png_decode_only")
for program in "$pelorin" "$make_png" "$decode_only"; do
  [[ -x $program ]] || { echo "missing $program (configure with -DPELORIN_BENCHMARKS=ON and build)" >&2; exit 2; }
done
command -v hyperfine >/dev/null || { echo "hyperfine is needed (Debian package hyperfine)" >&2; exit 2; }
# Debian's programs, by their full names: another convert or ffmpeg on PATH
# is not the one these figures describe.
ffmpeg_program=/usr/bin/ffmpeg
imagemagick_program=/usr/bin/convert-im6.q16
read -r -a other_names <<<"$others"
names=(pelorin decode "${other_names[@]}")
for other in "${other_names[@]}"; do
  case $other in
    ffmpeg) program=$ffmpeg_program package=ffmpeg ;;
    imagemagick) program=$imagemagick_program package=imagemagick ;;
    *) echo "unknown converter '$other': ffmpeg or imagemagick" >&2; exit 2 ;;
  esac
  [[ -x $program ]] || { echo "missing $program (Debian package $package)" >&2; exit 2; }
done

if [[ -z $work_dir ]]; then
  work_dir=$(mktemp -d "${TMPDIR:-/tmp}/pelorin-png-bench.XXXXXX")
  trap 'rm -rf "$work_dir"' EXIT
fi
mkdir -p "$work_dir"

median() {  # of the numbers on stdin
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
milliseconds() { awk -v t="$1" 'BEGIN { printf "%.1f ms", t * 1000 }'; }

# Peak resident set in MiB, from GNU time; "n/a" without it.
peak_rss_mib() {
  if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -f %M -o "$work_dir/rss" "$@" </dev/null >/dev/null
    awk '{ printf "%.1f MiB", $1 / 1024 }' "$work_dir/rss"
  else
    "$@" </dev/null >/dev/null
    echo n/a
  fi
}

echo "pelorin: $pelorin"
echo "cpu:     $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ //') ($(nproc) cores)"
echo "load:    $(cut -d' ' -f1-3 /proc/loadavg) before the runs (1, 5, 15 minutes)"
echo "rounds:  $rounds, each running ${names[*]} in turn"
echo

# The cells of the other converters in a table row: each one's value from
# the named array, shown by the named function.
other_cells() {
  local -n values=$1
  local name
  for name in "${other_names[@]}"; do printf ' %14s |' "$($2 "${values[$name]}")"; done
}
as_is() { echo "$1"; }

remove_output() {  # of the named program, if it writes one
  if [[ -n ${output[$1]} ]]; then rm -f "${output[$1]}"; fi
}

time_rows=()
cpu_rows=()
rss_rows=()
for input in $inputs; do
  case $input in
    photo) side=4096 pattern=photo colours=rgba layout=plain ;;
    gradient) side=8192 pattern=gradient colours=rgb layout=plain ;;
    interlaced) side=4096 pattern=photo colours=rgba layout=interlaced ;;
    *) echo "unknown input '$input': photo, gradient or interlaced" >&2; exit 2 ;;
  esac
  side=${size:-$side}
  dir="$work_dir/$input"
  mkdir -p "$dir"
  source="$dir/source.png"
  "$make_png" "$side" "$side" "$pattern" "$source" "$colours" "$layout"
  label="${side}x${side} ${colours^^} $pattern"
  if [[ $layout == interlaced ]]; then label+=" Adam7"; fi
  png_size=$(awk -v b="$(stat -c %s "$source")" \
    'BEGIN { if (b < 1048576) printf "%.1f KiB", b / 1024; else printf "%.1f MiB", b / 1048576 }')

  # Each program as a command line, with what its run leaves behind.
  declare -A command output
  command[pelorin]="$pelorin $source"
  output[pelorin]="$dir/tic.ici"
  command[decode]="$decode_only $source"
  output[decode]=  # it writes nothing
  command[ffmpeg]="$ffmpeg_program -v error -i $source -f rawvideo -pix_fmt rgb565le -y $dir/ffmpeg.raw"
  output[ffmpeg]="$dir/ffmpeg.raw"
  command[imagemagick]="$imagemagick_program $source -alpha off -define bmp:subtype=RGB565 $dir/imagemagick.bmp"
  output[imagemagick]="$dir/imagemagick.bmp"

  # One untimed run each; it also checks that each of them succeeds.
  for name in "${names[@]}"; do
    remove_output "$name"
    # shellcheck disable=SC2086  # a command line, split as hyperfine -N splits it
    if ! ${command[$name]} </dev/null >"$dir/$name.log" 2>&1; then
      echo "$name failed on $label:" >&2
      cat "$dir/$name.log" >&2
      exit 1
    fi
  done
  expected_bytes=$((3 * side * side))
  actual_bytes=$(stat -c %s "${output[pelorin]}")
  if [[ $actual_bytes -ne $expected_bytes ]]; then
    echo "tic.ici has $actual_bytes bytes, expected $expected_bytes" >&2
    exit 1
  fi

  for name in "${names[@]}"; do : >"$dir/$name.wall"; : >"$dir/$name.cpu"; done
  for ((round = 0; round < rounds; ++round)); do
    runs=()
    for ((i = 0; i < ${#names[@]}; ++i)); do
      name=${names[(round + i) % ${#names[@]}]}
      prepare=true
      if [[ -n ${output[$name]} ]]; then prepare="rm -f ${output[$name]}"; fi
      runs+=(--prepare "$prepare" --command-name "$name" "${command[$name]}")
    done
    hyperfine -N --runs 1 --style none --export-csv "$dir/round.csv" "${runs[@]}" </dev/null >/dev/null 2>&1
    # Columns: command,mean,stddev,median,user,system,...; in seconds.
    awk -F, -v dir="$dir" 'NR > 1 { print $2 >> (dir "/" $1 ".wall"); print $5 + $6 >> (dir "/" $1 ".cpu") }' \
      "$dir/round.csv"
  done

  declare -A wall cpu rss
  for name in "${names[@]}"; do
    wall[$name]=$(median <"$dir/$name.wall")
    cpu[$name]=$(median <"$dir/$name.cpu")
    remove_output "$name"
    # shellcheck disable=SC2086
    rss[$name]=$(peak_rss_mib ${command[$name]})
  done
  ratio=$(awk -v a="${wall[pelorin]}" -v b="${wall[decode]}" 'BEGIN { printf "%.2f", a / b }')
  time_rows+=("$(printf '| %-30s | %9s | %10s | %11s | %14s |%s' "$label" "$png_size" \
    "$(milliseconds "${wall[pelorin]}")" "$(milliseconds "${wall[decode]}")" "$ratio" \
    "$(other_cells wall milliseconds)")")
  cpu_rows+=("$(printf '| %-30s | %10s | %11s |%s' "$label" \
    "$(milliseconds "${cpu[pelorin]}")" "$(milliseconds "${cpu[decode]}")" \
    "$(other_cells cpu milliseconds)")")
  rss_rows+=("$(printf '| %-30s | %10s | %11s |%s' "$label" "${rss[pelorin]}" "${rss[decode]}" \
    "$(other_cells rss as_is)")")
  unset command output wall cpu rss
  rm -rf "$dir"
done

dashes() { printf -- '-%.0s' $(seq "$1"); }
other_heads() {
  local name
  for name in "${other_names[@]}"; do
    case $name in ffmpeg) printf ' %14s |' ffmpeg ;; imagemagick) printf ' %14s |' ImageMagick ;; esac
  done
}
other_rule() { local name; for name in "${other_names[@]}"; do printf '%s:|' "$(dashes 15)"; done; }

echo "Median wall time:"
echo
printf '| %-30s | %9s | %10s | %11s | %14s |%s\n' image "PNG size" pelorin "decode only" \
  "pelorin/decode" "$(other_heads)"
printf '|%s|%s:|%s:|%s:|%s:|%s\n' "$(dashes 32)" "$(dashes 10)" "$(dashes 11)" "$(dashes 12)" \
  "$(dashes 15)" "$(other_rule)"
printf '%s\n' "${time_rows[@]}"
echo
echo "Median CPU time (user + system, all threads):"
echo
printf '| %-30s | %10s | %11s |%s\n' image pelorin "decode only" "$(other_heads)"
printf '|%s|%s:|%s:|%s\n' "$(dashes 32)" "$(dashes 11)" "$(dashes 12)" "$(other_rule)"
printf '%s\n' "${cpu_rows[@]}"
echo
echo "Peak resident memory:"
echo
printf '| %-30s | %10s | %11s |%s\n' image pelorin "decode only" "$(other_heads)"
printf '|%s|%s:|%s:|%s\n' "$(dashes 32)" "$(dashes 11)" "$(dashes 12)" "$(other_rule)"
printf '%s\n' "${rss_rows[@]}"
