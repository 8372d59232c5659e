#!/usr/bin/env bash
# Builds every fuzz target with clang, libFuzzer and the address and
# undefined-behaviour sanitizers, then runs each for a while on its corpus.
#   tools/fuzz.sh [SECONDS]     (default 30 per target)
# New inputs go to a scratch folder; the checked-in corpus is only read.
# The seed is fixed (FUZZ_SEED, default 1) so that a CI run can be repeated.
# A crash, leak or timeout fails the run and leaves the input in
# build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
jobs=$(nproc 2>/dev/null || echo 2)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDOSPC_FUZZ=ON -DDOSPC_SANITIZE=ON -DDOSPC_BENCH=OFF >/dev/null
targets=$(cmake --build build-fuzz --target help | sed -n 's/^\(fuzz_[a-z0-9_]*\): .*/\1/p' | sort -u)
# Targets with an open finding (fuzz/open_findings.txt) are left out, said so.
for t in $(sed -n 's/^\([a-z0-9_]\+\) .*/\1/p' fuzz/open_findings.txt); do
  echo "fuzz_$t: left out, open finding in fuzz/open_findings.txt"
  targets=$(printf '%s\n' $targets | grep -vx "fuzz_$t" || true)
done
# shellcheck disable=SC2086
cmake --build build-fuzz -j "$jobs" --target $targets >build-fuzz/build.log 2>&1 || { tail -n 40 build-fuzz/build.log; exit 1; }

rm -rf build-fuzz/findings build-fuzz/scratch
status=0
run_one() {
  local t=$1 name=${1#fuzz_}
  mkdir -p "build-fuzz/scratch/$name" "build-fuzz/findings/$name"
  if build-fuzz/bin/"$t" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="build-fuzz/findings/$name/" \
       "build-fuzz/scratch/$name" "fuzz/corpus/$name" >"build-fuzz/findings/$name/log.txt" 2>&1; then
    echo "$t: clean ($(grep -o 'stat::number_of_executed_units: [0-9]*' "build-fuzz/findings/$name/log.txt" | awk '{print $2}') runs)"
  else
    echo "$t: FAILED, see build-fuzz/findings/$name/"
    tail -n 30 "build-fuzz/findings/$name/log.txt"
    return 1
  fi
}
export -f run_one
export seconds FUZZ_SEED
# Half the cores: each target runs one process.
printf '%s\n' $targets | xargs -P "$(( jobs > 1 ? jobs / 2 : 1 ))" -I{} bash -c 'run_one {}' || status=1
exit $status
