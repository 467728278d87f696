#!/usr/bin/env bash
# Runs every fuzz target for a bounded time with its corpus in build/, and prints how many
# inputs each ran and what it found. Inputs that crash are kept in fuzz/findings/.
set -uo pipefail
dir=$1; seconds=$2
mkdir -p fuzz/findings
status=0
for target in "$dir"/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$dir/corpus/$name"; mkdir -p "$corpus"
  [ -d "fuzz/inputs/$name" ] && cp -n fuzz/inputs/"$name"/* "$corpus"/ 2>/dev/null
  log="$dir/$name.log"
  ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
    "$target" -max_total_time="$seconds" -artifact_prefix=fuzz/findings/"$name"- "$corpus" >"$log" 2>&1
  rc=$?
  runs=$(grep -oE 'Done [0-9]+ runs' "$log" | grep -oE '[0-9]+' | tail -1)
  crashes=$(ls fuzz/findings/"$name"-* 2>/dev/null | wc -l)
  printf '%-22s %12s executions  %s findings\n' "$name" "${runs:-?}" "$crashes"
  [ $rc -ne 0 ] && { status=1; tail -20 "$log"; }
done
exit $status
