#!/usr/bin/env bash
# Runs the kit's benchmarks once, side by side, and prints their numbers.
#   bench/kit/run-benchmarks.sh [BUILD-FOLDER]
set -euo pipefail
build=${1:-build}
bin=$build/bench/kit
work=$(mktemp -d "${TMPDIR:-/tmp}/kit-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== idle frame cost at the 60 fps cap, 1024x768 textured quad (Xvfb, llvmpipe)"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$bin/kit-idle-bench" bare 10
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$bin/kit-idle-bench" kit 10

echo
echo "== picture intake"
"$bin/kit-image-bench" "$work"
