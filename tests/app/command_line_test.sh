#!/bin/bash
# The window program's command line without any display: --help and
# --version answer on standard output, anything else gets a usage message.
#   command_line_test.sh PATH-TO-tovela VERSION
set -u
program=$1 version=$2
failures=0
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# case: language, expected status, expected start of stdout, expected start of stderr, arguments...
check() {
    local lang=$1 status=$2 want_out=$3 want_err=$4
    shift 4
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL -u LC_MESSAGES LANG="$lang" \
        timeout 20 "$program" "$@" >"$out" 2>"$err"
    local got=$?
    local what="LANG=$lang tovela $*"
    if [ "$got" != "$status" ]; then echo "FAIL $what: exit $got, want $status"; failures=$((failures + 1)); fi
    if [[ "$(cat "$out")" != "$want_out"* ]] || { [ -z "$want_out" ] && [ -s "$out" ]; }; then
        echo "FAIL $what: stdout '$(head -c 200 "$out")', want it to start '$want_out'"
        failures=$((failures + 1))
    fi
    if [[ "$(cat "$err")" != "$want_err"* ]] || { [ -z "$want_err" ] && [ -s "$err" ]; }; then
        echo "FAIL $what: stderr '$(head -c 200 "$err")', want it to start '$want_err'"
        failures=$((failures + 1))
    fi
}

check C.UTF-8 0 "Usage: tovela [QT-OPTION]..." "" --help
check C.UTF-8 0 "Usage: tovela" "" -h
check ja_JP.UTF-8 0 "使い方: tovela [Qt のオプション]..." "" --help
check C.UTF-8 0 "tovela $version" "" --version
check ja_JP.UTF-8 0 "tovela $version" "" --version
# The toolkit's own options are stepped over, with their values.
check C.UTF-8 0 "tovela $version" "" -platform offscreen --version
check C.UTF-8 0 "tovela $version" "" --style=Fusion --version
check C.UTF-8 2 "" "tovela: unknown argument --bogus" --bogus
check ja_JP.UTF-8 2 "" "tovela: 不明な引数 --bogus" --bogus
check C.UTF-8 2 "" "tovela: unknown argument file.csv" file.csv
# A full standard output is an error, not a silent success.
if [ -w /dev/full ]; then
    env -u DISPLAY "$program" --help >/dev/full 2>/dev/null
    got=$?
    if [ "$got" = 0 ]; then echo "FAIL tovela --help >/dev/full: exit 0"; failures=$((failures + 1)); fi
fi

[ "$failures" = 0 ] && echo "all cases pass"
exit $((failures > 0))
