#!/usr/bin/env bash
# Runs the kit's benchmarks once, side by side, and prints their numbers.
#   bench/kit/run-benchmarks.sh [BUILD-FOLDER]
set -euo pipefail
build=${1:-build}
bin=$build/bench/kit
work=$(mktemp -d "${TMPDIR:-/tmp}/kit-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== idle frame cost at the 60 fps cap, 1024x768 textured quad (Xvfb, llvmpipe)"
# Rounds alternate so that a busy machine weighs on both sides alike; medians compared.
rounds=${ROUNDS:-5}
for _ in $(seq "$rounds"); do
  for mode in bare kit; do
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$bin/kit-idle-bench" "$mode" 6 | tee -a "$work/idle"
  done
done
median() { grep "^$1 " "$work/idle" | awk '{ print $(NF-3) }' | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
bare=$(median bare)
kit=$(median kit)
awk -v b="$bare" -v k="$kit" 'BEGIN { printf "median cpu per frame: bare %.3f ms, kit %.3f ms, kit/bare %.3f\n", b, k, k / b }'

echo
echo "== picture intake"
"$bin/kit-image-bench" "$work"
