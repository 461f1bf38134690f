#!/usr/bin/env bash
# Runs CTest in a build folder and exits with its verdict: ctest-rerun.sh BUILD_DIR [ctest arguments]
# (CTEST names another ctest). LeakSanitizer's own tracer (the helper that stops a program's
# threads for the leak check at its exit) now and then crashes on a loaded machine after a test has
# passed ("Tracer caught signal 11", then "LeakSanitizer has encountered a fatal error"). Where
# every failed test failed only that way, those tests run once more. A test stands failed where it
# timed out or crashed (CTest names another reason than "Failed"), where its own output holds a
# failed assertion or another sanitizer report, where its output does not show the tracer's crash
# at all, or where it lacks GoogleTest's closing line that every test passed (a program that
# stopped before its verdict proved nothing).
set -euo pipefail

build_dir=$1
shift
ctest=${CTEST:-ctest}
log="$build_dir/ctest-output.log"

# Whether the failed test numbered $1, named $2, failed only by the tracer's crash; says why not.
tracer_crash_only() {
    local number=$1 name=$2 reason output
    # CTest's list of the failed tests closes its output: "<tab>  3 - name (Timeout)".
    reason=$(awk -v prefix="$number - $name (" '
        /^The following tests FAILED:/ { listed = 1; next }
        listed {
            line = $0
            sub(/^[ \t]+/, "", line)
            if (index(line, prefix) == 1) {
                rest = substr(line, length(prefix) + 1)
                print substr(rest, 1, index(rest, ")") - 1)
                exit
            }
        }' "$log")
    if [ "$reason" != "Failed" ]; then
        echo "$name: ${reason:-not listed among the failed tests}"
        return 1
    fi
    # Each test's own output stands in LastTest.log between its "Output:" rule and its end marker.
    output=$(awk -v name="$name" '
        started { if ($0 == "<end of output>") exit; print; next }
        found { if ($0 == "Output:") { started = 1; getline }; next }
        /^[0-9]+\/[0-9]+ Testing: / { sub(/^[0-9]+\/[0-9]+ Testing: /, ""); found = ($0 == name) }' "$build_dir/Testing/Temporary/LastTest.log")
    if ! grep -qE 'LeakSanitizer has encountered a fatal error|Tracer caught signal' <<<"$output"; then
        echo "$name: failed without the tracer's crash"
        return 1
    fi
    if grep -qE '\[  FAILED  \]|: Failure$' <<<"$output"; then
        echo "$name: an assertion failed"
        return 1
    fi
    if ! grep -qE '^\[  PASSED  \] ' <<<"$output"; then
        echo "$name: it ended without the verdict that its tests passed"
        return 1
    fi
    if grep -qE '(ERROR|SUMMARY): [A-Za-z]*Sanitizer|runtime error:|Sanitizer:DEADLYSIGNAL' <<<"$output"; then
        echo "$name: a sanitizer reported an error"
        return 1
    fi
}

status=0
"$ctest" --test-dir "$build_dir" --output-on-failure "$@" 2>&1 | tee "$log" || status=$?
failed_list="$build_dir/Testing/Temporary/LastTestsFailed.log"
if [ "$status" -eq 0 ] || [ ! -s "$failed_list" ]; then
    exit "$status"
fi
rerun=yes
while IFS=: read -r number name; do
    tracer_crash_only "$number" "$name" || rerun=no
done <"$failed_list"
if [ "$rerun" = no ]; then
    echo "These failures stand: not all of the failed tests failed only by LeakSanitizer's tracer crashing."
    exit "$status"
fi
echo "LeakSanitizer's tracer crashed at the exit of $(wc -l <"$failed_list") test(s), and nothing else failed: they run once more."
status=0
"$ctest" --test-dir "$build_dir" --output-on-failure --rerun-failed "$@" || status=$?
exit "$status"
