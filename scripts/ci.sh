#!/usr/bin/env bash
# The whole CI: every build and check, each in its own folder under
# build-ci/. Steps run in this order and the first failure stops the run:
#   strict   gcc, -Werror, libstdc++ and Qt assertions; every test in random order
#   core     only the GUI-free targets (-DVANTIRO_GUI=OFF) and their tests
#   format   changed lines follow .clang-format
#   asan     clang, AddressSanitizer + UBSan, every test, leak checking on
#   tidy     clang-tidy on src/, from the asan build's compile commands
#   tsan     ThreadSanitizer, the programs whose tests run threads
#   fuzz     every fuzz target for VANTIRO_FUZZ_SECONDS (60) on its corpus
#   debian13 the build and tests on Debian 13 (scripts/ci-debian13.sh; only
#            with VANTIRO_CI_DEBIAN13=1, as root, with mmdebstrap)
# VANTIRO_CI_STEPS="strict asan" runs only those. VANTIRO_JOBS sets the
# build and test parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
jobs="${VANTIRO_JOBS:-$(nproc)}"
steps="${VANTIRO_CI_STEPS:-strict core format asan tidy tsan fuzz debian13}"
out="${VANTIRO_CI_DIR:-build-ci}"
export QT_QPA_PLATFORM=offscreen

bash scripts/install-deps.sh --ci

started=$SECONDS
step_start=0
begin() {
  step_start=$SECONDS
  echo "=== $1"
}
end() { echo "=== $1 passed in $((SECONDS - step_start)) s"; }
wants() { [[ " $steps " == *" $1 "* ]]; }

configure() {  # folder, then cmake options
  local dir="$out/$1"
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

run_ctest() {  # folder, then ctest options
  local dir="$out/$1"
  shift
  ctest --test-dir "$dir" --output-on-failure --timeout 600 --schedule-random -j "$jobs" "$@"
}

# Each test program whole, its tests shuffled: a test that leans on what an
# earlier one left behind fails here. The seed is printed to repeat a run.
run_shuffled() {  # folder
  local program
  for program in "$out/$1"/tests/test_*; do
    [ -x "$program" ] && [ -f "$program" ] || continue
    "$program" --gtest_shuffle --gtest_brief=1
  done
}

if wants strict; then
  begin strict
  configure strict -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTIRO_BENCH=ON \
    "-DCMAKE_CXX_FLAGS=-Werror -D_GLIBCXX_ASSERTIONS -DQT_FORCE_ASSERTS"
  cmake --build "$out/strict" -j "$jobs"
  run_ctest strict
  run_shuffled strict
  end strict
fi

if wants core; then
  begin core
  configure core -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTIRO_GUI=OFF "-DCMAKE_CXX_FLAGS=-Werror"
  cmake --build "$out/core" -j "$jobs"
  run_ctest core
  end core
fi

if wants format; then
  begin format
  bash scripts/ci-format.sh
  end format
fi

if wants asan; then
  begin asan
  CC=clang CXX=clang++ configure asan -DCMAKE_BUILD_TYPE=Debug -DVANTIRO_SANITIZE=ON \
    -DVANTIRO_BENCH=OFF
  cmake --build "$out/asan" -j "$jobs"
  # Leaks are ours to find; the suppressions name only libraries we do not
  # build (the web engine and the system's graphics and font stacks).
  ASAN_OPTIONS="detect_leaks=1:new_delete_type_mismatch=0:abort_on_error=0" \
  LSAN_OPTIONS="suppressions=$root/.ci/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/.ci/ubsan.supp" \
    run_ctest asan
  end asan
fi

if wants tidy; then
  begin tidy
  if [ ! -f "$out/asan/compile_commands.json" ]; then
    CC=clang CXX=clang++ configure asan -DCMAKE_BUILD_TYPE=Debug -DVANTIRO_SANITIZE=ON \
      -DVANTIRO_BENCH=OFF
  fi
  bash scripts/ci-tidy.sh "$out/asan"
  end tidy
fi

if wants tsan; then
  begin tsan
  configure tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTIRO_TSAN=ON -DVANTIRO_BENCH=OFF
  # The programs whose tests run more than one thread: the download queue
  # and its workers (feeds, treeview, editing's delete during a download),
  # the loopback server and fetches (treedoc), and the command (cli).
  cmake --build "$out/tsan" -j "$jobs" --target test_treedoc test_feeds test_treeview \
    test_editing test_cli vantiro vantiro_window
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$root/.ci/tsan.supp" \
    run_ctest tsan -L '^(treedoc|feeds|treeview|editing|cli)$'
  end tsan
fi

if wants fuzz; then
  begin fuzz
  CC=clang CXX=clang++ configure fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTIRO_FUZZ=ON \
    -DVANTIRO_GUI=OFF -DVANTIRO_BENCH=OFF
  cmake --build "$out/fuzz" -j "$jobs" --target fuzz_all
  for program in "$out"/fuzz/fuzz/fuzz_*; do
    [ -x "$program" ] && [ -f "$program" ] || continue
    name="$(basename "$program")"
    name="${name#fuzz_}"
    # New inputs go to a scratch folder; the committed corpus stays as it is.
    found="$(mktemp -d)"
    # fuzz/corpus/<name>.seeds may name more seed folders (the test fixtures).
    seeds=("fuzz/corpus/$name")
    if [ -f "fuzz/corpus/$name.seeds" ]; then
      while read -r extra; do [ -n "$extra" ] && seeds+=("$extra"); done <"fuzz/corpus/$name.seeds"
    fi
    log="$out/fuzz/fuzz_$name.log"
    status=0
    "$program" -max_total_time="${VANTIRO_FUZZ_SECONDS:-60}" -rss_limit_mb=2048 \
      -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$out/fuzz/crash-$name-" "$found" "${seeds[@]}" >"$log" 2>&1 || status=$?
    rm -rf "$found"
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|SUMMARY)' "$log" || true
    if [ "$status" -ne 0 ]; then
      tail -n 40 "$log" >&2
      echo "fuzz_$name failed (status $status); inputs: $(ls "$out"/fuzz/crash-"$name"-* 2>/dev/null)" >&2
      exit 1
    fi
  done
  end fuzz
fi

if wants debian13; then
  # About 10 minutes on 6 cores (a Debian 13 root, its packages, a build and
  # the tests), far more on 2: run only where it is asked for and possible.
  if [ "${VANTIRO_CI_DEBIAN13:-0}" != 1 ]; then
    echo "=== debian13 skipped (set VANTIRO_CI_DEBIAN13=1 to run it; see README)"
  elif [ "$(id -u)" -ne 0 ] || ! command -v mmdebstrap >/dev/null; then
    echo "=== debian13 skipped (needs root and mmdebstrap)"
  else
    begin debian13
    bash scripts/ci-debian13.sh
    end debian13
  fi
fi

echo "=== CI passed in $((SECONDS - started)) s"
