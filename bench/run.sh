#!/usr/bin/env bash
# Runs every bench_* program in the build folder $1, prints their figures as one table and
# writes them all to $2/results.json as one flat object {"name": number, ...}.
set -uo pipefail

build=${1:?usage: run.sh BUILD_DIR OUT_DIR}
out=${2:?usage: run.sh BUILD_DIR OUT_DIR}
mkdir -p "$out"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# A desktop's sound server suspends an output that nothing plays to; the private one does the
# same here, so that the idle figure counts what the program makes the server do.
pactl load-module module-suspend-on-idle timeout=1 >/dev/null || echo "no idle suspend" >&2

lines=$(mktemp)
trap 'rm -f "$lines"' EXIT
status=0
for bench in "$build"/bench_*; do
  [ -x "$bench" ] && [ -f "$bench" ] || continue
  echo "running $(basename "$bench") ..." >&2
  # Each program prints "RESULT <name> <number> <unit> <free text>" for every figure.
  if ! "$bench" | tee /dev/stderr | grep '^RESULT ' >>"$lines"; then
    echo "$(basename "$bench") failed" >&2
    status=1
  fi
done

echo
printf '%-34s %12s  %-6s %s\n' "figure" "value" "unit" "what"
printf '%-34s %12s  %-6s %s\n' "------" "-----" "----" "----"
while read -r _ name value unit text; do
  printf '%-34s %12s  %-6s %s\n' "$name" "$value" "$unit" "$text"
done <"$lines"

awk 'BEGIN { printf "{" }
     { v = ($3 ~ /^-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?$/) ? $3 : "null"
       printf "%s\"%s\": %s", (NR > 1 ? ", " : ""), $2, v }
     END { print "}" }' "$lines" >"$out/results.json"
echo
echo "written: $out/results.json"
exit $status
