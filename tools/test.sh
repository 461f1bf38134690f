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
# A failed test whose only fault is LeakSanitizer's own tracer crashing at the program's exit runs
# once more; any other failure stands (tools/ctest-rerun.sh).
exec ./tools/ctest-rerun.sh "$build_dir" -j "$(nproc)" "$@"
