#!/usr/bin/env bash
# The test command's rerun of the tests that failed only by LeakSanitizer's tracer crashing, on
# small CTest projects of scripts made here: a test that failed otherwise in its first run (timed
# out, crashed, failed an assertion, met another sanitizer report, ended without GoogleTest's
# verdict) and would pass if run again
# must fail the run; a test that only met the tracer's crash runs again and the run passes.
# Usage: ctest-rerun-test.sh RERUN_SCRIPT CMAKE CTEST
set -uo pipefail
rerun_script=$1 cmake=$2
export CTEST=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# What a test program prints when the tracer crashes at its exit, after its tests passed.
cat >"$scratch/tracer.sh" <<'END'
echo 'Tracer caught signal 11: addr=0x0 pc=0x7f00 sp=0x7f10' >&2
echo '==4242==LeakSanitizer has encountered a fatal error.' >&2
echo '==4242==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1' >&2
END
# A test that misbehaves as KIND in its first run only and passes in every later one; each run
# leaves a line in NAME.runs.
cat >"$scratch/once.sh" <<'END'
kind=$1 name=$2 here=$(dirname "$0")
echo run >>"$here/$name.runs"
[ "$(wc -l <"$here/$name.runs")" -eq 1 ] || { echo '[  PASSED  ] 1 test.'; exit 0; }
case $kind in
tracer) echo '[  PASSED  ] 1 test.'; . "$here/tracer.sh"; exit 1 ;;
hang) echo '[ RUN      ] Suite.Hangs'; exec sleep 600 ;;
assertion) echo 'Test.cpp:12: Failure'; echo '[  FAILED  ] Suite.Fails'; . "$here/tracer.sh"; exit 1 ;;
segfault) . "$here/tracer.sh"; kill -SEGV $$ ;;
noverdict) echo '[ RUN      ] Suite.Stops'; . "$here/tracer.sh"; exit 1 ;;
asan) echo '==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010' >&2
      echo 'SUMMARY: AddressSanitizer: heap-use-after-free Test.cpp:12' >&2; . "$here/tracer.sh"; exit 1 ;;
esac
END

failures=0
# check NAME EXPECTED_STATUS(pass|fail) EXPECTED_RUNS_OF_THE_TRACER_TEST KIND...: a project of
# one test of each KIND, run through the test command's logic.
check() {
    local name=$1 expected=$2 runs=$3
    shift 3
    local project="$scratch/$name"
    mkdir -p "$project"
    cp "$scratch/once.sh" "$scratch/tracer.sh" "$project/"
    {
        echo 'cmake_minimum_required(VERSION 3.20)'
        echo 'project(scratch NONE)'
        echo 'enable_testing()'
        for kind in "$@"; do
            echo "add_test(NAME Scratch.$kind COMMAND sh \${CMAKE_SOURCE_DIR}/once.sh $kind $kind)"
            [ "$kind" = hang ] && echo "set_tests_properties(Scratch.$kind PROPERTIES TIMEOUT 2)"
        done
    } >"$project/CMakeLists.txt"
    "$cmake" -S "$project" -B "$project/build" >/dev/null || { echo "$name: the project did not configure"; failures=$((failures + 1)); return; }
    local status=0
    "$rerun_script" "$project/build" -j 3 >"$project/output.log" 2>&1 || status=$?
    local verdict=pass
    [ "$status" -eq 0 ] || verdict=fail
    local tracer_runs=0
    [ -f "$project/tracer.runs" ] && tracer_runs=$(wc -l <"$project/tracer.runs")
    if [ "$verdict" != "$expected" ] || { [ -n "$runs" ] && [ "$tracer_runs" -ne "$runs" ]; }; then
        echo "FAILED $name: the run should $expected (it did $verdict, status $status)${runs:+, its tracer test run $runs time(s) (it ran $tracer_runs)}:"
        sed 's/^/    /' "$project/output.log"
        failures=$((failures + 1))
    else
        echo "ok $name"
    fi
}

check TracerCrashAloneRunsOnceMore pass 2 tracer
check TimeoutBesideTracerCrashStands fail 1 tracer hang
check FailedAssertionThatAlsoTripsTheTracerStands fail "" assertion
check SegfaultBesideTracerCrashStands fail 1 tracer segfault
check OtherSanitizerReportBesideTracerCrashStands fail "" asan
check TracerCrashWithoutAVerdictStands fail "" noverdict

[ "$failures" -eq 0 ]
