#!/usr/bin/env bash
# Runs every fuzz target for SECONDS on its committed corpus and its saved regressions, all
# at once, and fails when any target finds a crash, a leak, a timeout or a broken check.
#   fuzz/run.sh SECONDS [TARGET...]
# New inputs go to a scratch corpus in the build folder; findings are saved under
# build/fuzz/findings/TARGET/ and the tail of each failing log is printed.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(script_line script ig pck mag mag_palette pipeline quantizer ig_reference pck_reference mag_reference unpack diff
           tool_resource tool_png check disk)
fi

build=build/fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -- -j"${FUZZ_BUILD_JOBS:-8}" >/dev/null

# Inputs larger than these only slow a target down without reaching new code.
# A resource file longer than 33078 bytes is refused unread, so the report's target needs
# a little more than that.
declare -A max_len=([script_line]=512 [script]=4096 [ig]=8192 [pck]=8192 [mag]=16384 [mag_palette]=4096
                    [pipeline]=32768 [quantizer]=8192 [ig_reference]=8192 [pck_reference]=8192 [mag_reference]=16384
                    [unpack]=16384 [diff]=16384 [tool_resource]=34000 [tool_png]=16384
                    [check]=32768 [disk]=65536)
# The differential targets read the seeds of the image targets.
declare -A seeds=([ig_reference]=ig [pck_reference]=pck [mag_reference]=mag [check]=pipeline)

# The MAG decoder runs slowly enough that libFuzzer's gradual growth of the input length
# would keep it to tiny files for the whole run; it starts at its full length instead.
declare -A extra=([mag]="-len_control=0" [mag_reference]="-len_control=0")

pids=()
for t in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/fuzz_$t" ]; then
    echo "no fuzz target named $t" >&2
    exit 2
  fi
  scratch=$build/corpus/$t
  findings=$build/findings/$t
  mkdir -p "$scratch" "$findings"
  dirs=("$scratch" "fuzz/corpus/${seeds[$t]:-$t}")
  [ -d "fuzz/regressions/$t" ] && dirs+=("fuzz/regressions/$t")
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="${max_len[$t]:-8192}" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" ${extra[$t]:-} "${dirs[@]}" \
    >"$build/findings/$t.log" 2>&1 &
  pids+=($!)
done

failed=()
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/findings/$t.log" | grep -o '[0-9]*$' || true)
    echo "fuzz_$t: no finding in ${seconds}s, ${runs:-?} runs"
  else
    failed+=("$t")
    echo "fuzz_$t: FINDING (log: $build/findings/$t.log, inputs: $build/findings/$t/)"
    tail -n 40 "$build/findings/$t.log"
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz targets with findings: ${failed[*]}"
  exit 1
fi
