#!/usr/bin/env bash
# The layer check over small made-up trees: each case is a layers.txt, a few sources and whether the check
# must pass. Each tree is a git work tree of its own, so the check lists its files in git's sorted order.
#   check_layers.sh CHECK-SCRIPT WORK-FOLDER
set -uo pipefail
check=$1
work=$2
failures=0
# tree NAME EXPECTED-EXIT LAYERS-TEXT then "path|include" pairs
tree() {
    local name=$1 expected=$2 layers=$3
    shift 3
    local root="$work/$name"
    rm -rf "$root"
    mkdir -p "$root/scripts"
    cp "$check" "$root/scripts/check-layers"
    printf '%s\n' "$layers" >"$root/layers.txt"
    local pair path header
    for pair in "$@"; do
        path=${pair%%|*}
        header=${pair#*|}
        mkdir -p "$root/$(dirname "$path")"
        [[ -z $header ]] || echo "#include \"$header\"" >>"$root/$path"
        touch "$root/$path"
    done
    local out code
    git -C "$root" init -q && git -C "$root" add -A
    out=$(cd "$root" && bash scripts/check-layers 2>&1)
    code=$?
    if [[ $code != "$expected" ]]; then
        echo "FAIL: $name ended with $code, not $expected: $out"
        failures=$((failures + 1))
    fi
}
base='tests/support:
map:
units: map
battle: units'
tree upward-include-refused 1 "$base" "map/A.h|units/U.h" "units/U.h|"
tree downward-include-allowed 0 "$base" "battle/B.cpp|map/A.h" "map/A.h|"
tree test-folder-tests-its-namesake 0 "$base" "tests/units/T.cpp|units/U.h" "units/U.h|" \
    "tests/units/T.cpp|support/S.h" "tests/support/S.h|"
tree test-folder-may-not-reach-up 1 "$base" "tests/map/T.cpp|units/U.h" "units/U.h|"
# An arrow to a test folder without an entry of its own must not leave that folder with no arrows (tests/system
# sorts before tests/units, so the arrow is followed before any file of tests/units is read).
tree arrow-into-implicit-test-folder 0 "$base
tests/system: tests/units" \
    "tests/system/S.cpp|units/U.h" "tests/units/T.cpp|units/U.h" "units/U.h|" "tests/units/V.cpp|map/A.h" \
    "map/A.h|"
tree arrow-into-implicit-test-folder-keeps-its-limits 1 "$base
tests/system: tests/map" \
    "tests/system/S.cpp|map/A.h" "tests/map/T.cpp|units/U.h" "units/U.h|" "map/A.h|"
if ((failures)); then
    echo "$failures case(s) failed"
    exit 1
fi
echo "layer check: every case as expected"
