#!/usr/bin/env bash
# Times .ci/run as CI runs it: from a fresh clone of the committed HEAD, on two cores
# (taskset -c 0,1), once with an empty compiler cache (cold) and once more from another fresh
# clone of the same commit with the cache the first run filled (warm). Prints both times; the
# clones and the cold cache live in a temporary folder that is removed afterwards.
#
#   scripts/time-ci.sh [cores]      cores defaults to 0,1
set -euo pipefail
cd "$(dirname "$0")/.."
cores=${1:-0,1}
# Both runs build this commit, whatever lands meanwhile.
commit=$(git rev-parse HEAD)
work=$(mktemp -d "${TMPDIR:-/tmp}/rhv-time-ci.XXXXXX")
trap 'rm -rf "$work"' EXIT

run_once() {
  local label=$1
  local clone="$work/$label/checkout"
  git clone --quiet "$PWD" "$clone"
  git -C "$clone" checkout --quiet "$commit"
  local start end
  start=$(date +%s)
  if ! (cd "$clone" && RHV_JOBS=2 taskset -c "$cores" .ci/run >"$work/$label.log" 2>&1); then
    echo "$label: .ci/run failed; the end of its output:" >&2
    tail -40 "$work/$label.log" >&2
    exit 1
  fi
  end=$(date +%s)
  local seconds=$((end - start))
  printf '%s: %d min %02d s\n' "$label" $((seconds / 60)) $((seconds % 60))
}

export CCACHE_DIR="$work/ccache"
run_once cold
run_once warm
