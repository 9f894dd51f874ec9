#!/usr/bin/env bash
# Every tool given --help prints its usage on standard output and ends with 0; given an option it does not
# take, it names the option on standard error and ends with 2. Either way it touches nothing: each run is
# made in a folder of its own that must stay empty.
#   ToolArguments.sh WORK-FOLDER TOOL...
set -uo pipefail
work=$1
shift
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
rm -rf "$work"
for tool in "$@"; do
    name=$(basename "$tool")
    for arguments in "--help" "--no-such-option" "out.cpp --no-such-option" "--help out.cpp in.txt"; do
        folder="$work/$name/${arguments// /_}"
        mkdir -p "$folder"
        (cd "$folder" && exec "$tool" $arguments >../out.txt 2>../err.txt)
        code=$?
        out=$(cat "$folder/../out.txt")
        err=$(cat "$folder/../err.txt")
        if [[ $arguments == *--help* ]]; then
            [[ $code == 0 ]] || fail "$name $arguments ended with $code, not 0: $err"
            [[ $out == usage:* ]] || fail "$name $arguments printed no usage on standard output: $out"
            [[ -z $err ]] || fail "$name $arguments wrote to standard error: $err"
        else
            [[ $code == 2 ]] || fail "$name $arguments ended with $code, not 2: $err"
            [[ $err == "$name: unknown option --no-such-option"$'\n'usage:* ]] ||
                fail "$name $arguments did not name the option before its usage: $err"
        fi
        left=$(ls -A "$folder")
        [[ -z $left ]] || fail "$name $arguments left files in its folder: $left"
    done
done
[[ $failures == 0 ]] && echo "PASS"
exit $((failures > 0))
