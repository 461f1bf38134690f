#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors in the Check configuration
# (AddressSanitizer and UndefinedBehaviorSanitizer built in: any report fails its test), and runs
# every test once. Extra arguments go to ctest (for example -R core_tests); BUILD_DIR picks the
# build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup-debian.sh
build_dir=${BUILD_DIR:-build-check}
# Each folder's sources compile in batches (cmake/UnitySolo.cmake) and objects start before the
# libraries they will link with are built: together these keep a cold run on two cores well within
# half an hour. The benchmarks are built as the user's build builds them, so a change that breaks
# one fails here, but they are not run: they are measured in the optimised build. Batches can hide
# an include a file lacks, so every source and header is also parsed on its own
# (cmake/CompileAlone.cmake): the plain build a user makes fails here first.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Check -DWARNINGS_AS_ERRORS=ON -DBUILD_BENCHMARKS=ON \
    -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 -DCOMPILE_ALONE_CHECK=ON \
    -DCMAKE_OPTIMIZE_DEPENDENCIES=ON -DCMAKE_AUTOGEN_ORIGIN_DEPENDS=OFF
cmake --build "$build_dir"
# LeakSanitizer's own tracer (the helper that stops a program's threads for the leak check at its
# exit) now and then crashes on a loaded machine after a test has passed ("Tracer caught signal
# 11"). Where that crash is all that failed, the failed tests run once more; any other failure
# stands.
log="$build_dir/ctest-output.log"
status=0
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" "$@" 2>&1 | tee "$log" || status=$?
if [ "$status" -ne 0 ]; then
    failed=$(grep -cE 'Test +#[0-9]+: .*\*\*\*(Failed|Exception)' "$log" || true)
    tracer=$(grep -c 'LeakSanitizer has encountered a fatal error' "$log" || true)
    if [ "$failed" -gt 0 ] && [ "$failed" -eq "$tracer" ]; then
        echo "LeakSanitizer's tracer crashed at the exit of $failed test(s): they run once more."
        status=0
        ctest --test-dir "$build_dir" --output-on-failure --rerun-failed -j "$(nproc)" || status=$?
    fi
fi
exit "$status"
