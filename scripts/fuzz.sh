#!/usr/bin/env bash
# Timed fuzzing, outside CI: every fuzz target at once, for SECONDS each (default 600), seeded
# with its stored corpus, its regression inputs, the project's fixtures and the shared table
# corpus. Seeds are copied to a scratch folder first, because libFuzzer writes new inputs into
# its first corpus folder. Crashing inputs are kept in the scratch folder's artifacts/<target>/;
# keep each, once fixed, as fuzz/regressions/<target>/<name>.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET…]; VX_FUZZ_RESUME=<an earlier scratch folder> also seeds
# each target with the corpus that run grew.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
shared_corpus=${VX_CORPUS_DIR:-$PWD/../shared/corpus}
fixtures=VellumrixKit/tests/data
marker='|VX-SPLIT|'

bash scripts/hardening.sh --fuzz-targets-only >/dev/null
if [ $# -gt 0 ]; then targets=("$@"); else
  mapfile -t targets < <(find fuzz -maxdepth 1 -name '*Fuzzer.cpp' -printf '%f\n' | sed 's/\.cpp$//' | sort)
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/vx-fuzz.XXXXXX")
echo "scratch: $work"

# Every file of the fixtures and the shared corpus whose name matches the pattern.
inputs() {
  local d
  for d in "$fixtures" "$shared_corpus"; do if [ -d "$d" ]; then find "$d" -type f -iregex "$1"; fi; done | sort
}
head_of() { head -c 8192 "$1"; }

# A table seed: the table, its memo file and its .cpg text in one input.
table_seed() {
  local table=$1 base=${1%.*} memo="" cpg="" f
  for f in "$base".{dbt,DBT,fpt,FPT,smt,SMT}; do [ -f "$f" ] && memo=$f && break; done
  for f in "$base".{cpg,CPG}; do [ -f "$f" ] && cpg=$f && break; done
  head_of "$table"; printf '%s' "$marker"
  [ -n "$memo" ] && head_of "$memo"; printf '%s' "$marker"
  [ -n "$cpg" ] && cat "$cpg"
  return 0
}

seed() {  # target folder
  local t=$1 out=$2 f n=0
  case $t in
    DBFTableFuzzer)
      inputs '.*\.dbf' | while read -r f; do n=$((n + 1)); table_seed "$f" >"$out/table-$n"; done ;;
    MemoFileFuzzer)
      inputs '.*\.\(dbt\|fpt\|smt\)' | while read -r f; do cp "$f" "$out/"; done ;;
    FileKindFuzzer)
      inputs '.*' | while read -r f; do
        n=$((n + 1)); { head -c 4096 "$f"; printf '%s%s' "$marker" "${f##*.}"; } >"$out/file-$n"; done ;;
    ProjectXMLReaderFuzzer | UpdateFeedFuzzer) inputs '.*\.xml' | while read -r f; do cp "$f" "$out/"; done ;;
    RecordFilterJSONFuzzer | AnswerCheckFuzzer) inputs '.*\.json' | while read -r f; do cp "$f" "$out/"; done ;;
    *) inputs '.*\.\(mpp\|dvr-ms\|wtv\|bin\)' | while read -r f; do cp "$f" "$out/"; done ;;
  esac
}

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/seeds" "$work/artifacts/$t"
  [ -d "fuzz/corpus/$t" ] && cp -r "fuzz/corpus/$t/." "$work/$t/corpus/"
  seed "$t" "$work/$t/seeds"
  dirs=("$work/$t/corpus" "$work/$t/seeds")
  [ -d "fuzz/regressions/$t" ] && dirs+=("fuzz/regressions/$t")
  [ -n "${VX_FUZZ_RESUME:-}" ] && [ -d "$VX_FUZZ_RESUME/$t/corpus" ] && dirs+=("$VX_FUZZ_RESUME/$t/corpus")
  dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="fuzz/dict/$t.dict")
  # One allocation of 256 MiB for an input of at most 16 KiB is a fault in itself.
  build-asan/fuzz/"$t" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=256 -timeout=10 -max_len=16384 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/$t/" "${dict[@]}" "${dirs[@]}" >"$work/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then outcome=clean; else outcome="FOUND $(ls "$work/artifacts/$t" | head -3 | tr '\n' ' ')"; status=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t.log" | grep -o '[0-9]*$' || echo '?')
  cov=$(grep -o 'cov: [0-9]*' "$work/$t.log" | tail -1 || true)
  echo "$t: $outcome, $runs executions, $cov"
done
exit $status
