#!/bin/sh
# Compiler launcher of the compile-alone check: runs the compile command's front end only and
# leaves an empty object where the command would have written one, so the build tool sees the
# file done until its inputs change.
output=
previous=
for argument in "$@"; do
    [ "$previous" = "-o" ] && output=$argument
    previous=$argument
done
"$@" -fsyntax-only || exit
[ -z "$output" ] || : >"$output"
