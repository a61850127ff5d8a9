#!/usr/bin/env bash
# The terminal mode of the real program with no display at all: what
# --print, --print --all, --help and --version write and return, which
# collection they read, and that they leave no settings or files behind.
# Usage: e2e_terminal.sh <quenrith executable>
set -euo pipefail
source "$(dirname "$0")/../common/x_session.sh"
exe=$(readlink -f "$1")

unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
# A copy of the program in a folder of its own, with a collection of its own.
mkdir -p "$E2E_TMP/prog"
cp "$exe" "$E2E_TMP/prog/quenrith"
q="$E2E_TMP/prog/quenrith"
printf 'First saying.$Source 1*Narrator 1\r\n\r\nSecond saying.$Source 2*Narrator 2\r\nThird, alone\r\n' \
    >"$E2E_TMP/prog/hadith.dat"
export XDG_DATA_HOME="$HOME/.local/share"
cd "$E2E_TMP/work"

# Runs the program; its output in $out, its errors in $err, its status in $rc.
run() {
    rc=0
    timeout 20 "$q" "$@" >"$E2E_TMP/out" 2>"$E2E_TMP/err" || rc=$?
    out=$(cat "$E2E_TMP/out")
    err=$(cat "$E2E_TMP/err")
}
expect() { # status, then the whole output
    [ "$rc" = "$1" ] || fail "quenrith $args: exit $rc, expected $1 (stderr: $err)"
    [ "$out" = "$2" ] || fail "quenrith $args printed '$out', expected '$2'"
}

all=$'First saying.\nNarrated by Narrator 1 (Source 1)\n\nSecond saying.\nNarrated by Narrator 2 (Source 2)\n\nThird, alone'

args="--print --all"; run --print --all
expect 0 "$all"
[ -z "$err" ] || fail "--print --all wrote to stderr: $err"
# Each line ends in LF, and the output in one.
[ "$(tail -c1 "$E2E_TMP/out" | od -An -c | tr -d ' ')" = '\n' ] || fail "the output does not end in a new line"

# One at a time, at random: always one whole tip, and not always the same.
seen=""
for _ in $(seq 30); do
    args="--print"; run --print
    [ "$rc" = 0 ] || fail "--print: exit $rc ($err)"
    case "$out" in
    $'First saying.\nNarrated by Narrator 1 (Source 1)' | $'Second saying.\nNarrated by Narrator 2 (Source 2)' | 'Third, alone') ;;
    *) fail "--print printed '$out'" ;;
    esac
    seen+="${out%%$'\n'*}"$'\n'
    sleep 0.02
done
distinct=$(printf '%s' "$seen" | sort -u | wc -l)
[ "$distinct" -ge 2 ] || fail "30 runs of --print all printed the same tip"
echo "--print: $distinct different tips in 30 runs"

args="--help"; run --help
[ "$rc" = 0 ] && [[ "$out" == "Usage: quenrith [options]"* ]] && [[ "$out" == *"--print"* ]] \
    || fail "--help: exit $rc, printed '$out'"
args="--version"; run --version
expect 0 "quenrith 1.0.0"
args="-v"; run -v
expect 0 "quenrith 1.0.0"

# Mistakes are told in the terminal too, with no display. Without a
# terminal option the window would open without them: here it cannot, and
# says so after them.
no_display="quenrith: no graphical session was found (no X display or Wayland compositor could be reached); Quenrith needs one to show its windows."
for a in --bogus -x; do
    args="$a"; run "$a"
    [ "$rc" = 1 ] && [ -z "$out" ] && [ "$(head -n1 <<<"$err")" = "quenrith: Unknown option '${a##*-}'. It is ignored." ] \
        && [ "$(tail -n1 <<<"$err")" = "$no_display" ] || fail "$a: exit $rc, stdout '$out', stderr '$err'"
done
args="foo"; run foo
[ "$rc" = 1 ] && [ "$(head -n1 <<<"$err")" = "quenrith: Unexpected argument 'foo' (there is no such file). It is ignored." ] \
    && [ "$(tail -n1 <<<"$err")" = "$no_display" ] || fail "a stray argument: exit $rc, '$err'"
args="--all"; run --all
[ "$rc" = 1 ] && [[ "$err" == *"--all works only with --print"* ]] || fail "--all alone: exit $rc, '$err'"
# With a terminal option a mistake is an error, said as such.
for a in -x --bogus; do
    args="--print $a"; run --print "$a"
    [ "$rc" = 1 ] && [ -z "$out" ] && [ "$err" = "quenrith: Unknown option '${a##*-}'."$'\n'"Try 'quenrith --help'." ] \
        || fail "--print $a: exit $rc, stdout '$out', stderr '$err'"
done

# The user's own collection is read in place of the program's.
mkdir -p "$XDG_DATA_HOME/quenrith"
printf 'Mine.$My source*Me\r\n' >"$XDG_DATA_HOME/quenrith/hadith.dat"
args="--print"; run --print
expect 0 $'Mine.\nNarrated by Me (My source)'
# A relative XDG_DATA_HOME is ignored: ~/.local/share is used, here the same folder.
mkdir -p "$E2E_TMP/work/rel/quenrith"
printf 'Relative.$S*N\r\n' >"$E2E_TMP/work/rel/quenrith/hadith.dat"
rc=0; out=$(XDG_DATA_HOME=rel timeout 20 "$q" --print 2>&1) || rc=$?
[ "$rc" = 0 ] && [ "$out" = $'Mine.\nNarrated by Me (My source)' ] || fail "relative XDG_DATA_HOME: exit $rc, '$out'"
# --collection wins over both, for this run; a relative name is from the working directory.
printf 'Named.$Named source*Someone\r\n' >"$E2E_TMP/work/named.dat"
args="--print --collection named.dat"; run --print --collection named.dat
expect 0 $'Named.\nNarrated by Someone (Named source)'
# A lone file name stands for --collection, as a file manager passes it.
args="--print named.dat"; run --print named.dat
expect 0 $'Named.\nNarrated by Someone (Named source)'
rm "$XDG_DATA_HOME/quenrith/hadith.dat"
args="--print --all (program's own again)"; run --print --all
expect 0 "$all"

# Errors: exit 1 and a message naming the file and the reason, nothing on
# stdout. A pipe or a device is never read from, nor waited on.
mkfifo "$E2E_TMP/work/pipe"
for c in "gone.dat:there is no such file" "pipe:it is not a regular file" "/dev/zero:it is a device" \
    ".:it is a folder"; do
    name=${c%%:*} why=${c#*:}
    shown=$(cd "$E2E_TMP/work" && realpath -ms "$name")
    args="--print --collection $name"; run --print --collection "$name"
    [ "$rc" = 1 ] && [ -z "$out" ] && [ "$err" = "quenrith: the collection $shown could not be read: $why" ] \
        || fail "--collection $name: exit $rc, stdout '$out', stderr '$err'"
done
rm "$E2E_TMP/work/pipe"
mv "$E2E_TMP/prog/hadith.dat" "$E2E_TMP/prog/moved.dat"
args="--print"; run --print
[ "$rc" = 1 ] && [ -z "$out" ] \
    && [ "$err" = "quenrith: the collection $E2E_TMP/prog/hadith.dat could not be read: there is no such file" ] \
    || fail "no hadith.dat: exit $rc, stdout '$out', stderr '$err'"
: >"$E2E_TMP/prog/hadith.dat"
args="--print"; run --print
[ "$rc" = 1 ] && [[ "$err" == *"holds no sayings" ]] || fail "empty hadith.dat: exit $rc, '$err'"
mv "$E2E_TMP/prog/moved.dat" "$E2E_TMP/prog/hadith.dat"
if [ "$(id -u)" != 0 ]; then
    chmod 000 "$E2E_TMP/prog/hadith.dat"
    args="--print"; run --print
    [ "$rc" = 1 ] && [[ "$err" == *"could not be read: Permission denied" ]] || fail "unreadable: exit $rc, '$err'"
    chmod 644 "$E2E_TMP/prog/hadith.dat"
fi
# A full disk is an error, not a silent success.
for args in "--print --all" "--print"; do
    rc=0
    # shellcheck disable=SC2086 # the arguments, split at the space
    timeout 20 "$q" $args >/dev/full 2>"$E2E_TMP/err" || rc=$?
    [ "$rc" = 1 ] && [ "$(cat "$E2E_TMP/err")" = "quenrith: could not write the output" ] \
        || fail "$args to /dev/full: exit $rc, '$(cat "$E2E_TMP/err")'"
done
# A reader that goes away (`| head -1`) is no error: the output ends there,
# with status 0 and nothing said. About 1 MB, more than a pipe holds, so
# that the writes after the reader left do fail.
perl -e 'printf("Saying %d, long enough to fill a pipe.\$Source*Narrator\r\n", $_) for 1 .. 15000' \
    >"$E2E_TMP/work/big.dat"
first=$({ timeout 20 "$q" --print --all --collection big.dat 2>"$E2E_TMP/err"; echo $? >"$E2E_TMP/status"; } | head -n 1)
[ "$first" = "Saying 1, long enough to fill a pipe." ] || fail "--print --all | head -1 printed '$first'"
[ "$(cat "$E2E_TMP/status")" = 0 ] && [ ! -s "$E2E_TMP/err" ] \
    || fail "--print --all | head -1: exit $(cat "$E2E_TMP/status"), stderr '$(cat "$E2E_TMP/err")'"
rm "$E2E_TMP/work/big.dat"
# So is a closed stdout, even for a tip of 8 bytes, which whatever took
# its place (an event counter) would take whole.
printf 'Saying1\r\n' >"$E2E_TMP/work/eight.dat"
rc=0; timeout 20 "$q" --print --collection eight.dat >&- 2>"$E2E_TMP/err" || rc=$?
[ "$rc" = 1 ] && [ "$(cat "$E2E_TMP/err")" = "quenrith: could not write the output" ] \
    || fail "--print to a closed stdout: exit $rc, '$(cat "$E2E_TMP/err")'"

# Nothing written anywhere: no settings, no registration file, no start-at-login entry.
left=$(find "$XDG_CONFIG_HOME" "$E2E_TMP/work" -newer "$E2E_TMP/prog/quenrith" \
    ! -path "$E2E_TMP/work" ! -path "$XDG_CONFIG_HOME" ! -path "$E2E_TMP/work/rel*" ! -name named.dat \
    ! -name eight.dat)
[ -z "$left" ] || fail "the terminal mode left files behind: $left"

echo "PASS: e2e terminal mode"
