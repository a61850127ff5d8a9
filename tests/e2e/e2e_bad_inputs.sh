#!/usr/bin/env bash
# The real program under bad input: a broken collection, settings file,
# working directory, HOME or command line. In each case it must show its main window, stay
# responsive, close on Esc with exit code 0 and print nothing but the
# warnings the case expects; its settings afterwards are either saved as
# valid INI or, where they cannot be written, left exactly as they were.
#
# Each case has its own HOME, XDG_CONFIG_HOME, working directory and a copy
# of the program in its own folder (the program reads hadith.dat beside
# itself, following links, so a link would not do). Cases that need file
# permissions to bite run as "nobody" when this script runs as root. A case
# without HOME, where the program takes the account's own home folder, runs
# as a throwaway account made for it with its home in the case's folder, so
# the real user's home is never reached; without root it is skipped.
#
# Usage: e2e_bad_inputs.sh <quenrith executable> <clipboard helper> [case...]
set -euo pipefail
source "$(dirname "$0")/../common/x_session.sh"
source "$(dirname "$0")/../common/fixtures.sh"
exe=$(readlink -f "$1")
clip=$(readlink -f "$2")
shift 2
export LC_ALL=C.UTF-8

# The unprivileged user: "nobody" when running as root, else whoever runs
# this (already unprivileged).
as_nobody=()
if [ "$(id -u)" -eq 0 ]; then
    as_nobody=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
fi
chmod 755 "$E2E_TMP" # the unprivileged user reaches its case folders
if [ ${#as_nobody[@]} -gt 0 ] && ! "${as_nobody[@]}" test -x "$E2E_TMP"; then
    fail "nobody cannot reach $E2E_TMP: set TMPDIR to a folder open to all"
fi
# A sanitizer suppressions file in the checkout may be closed to that user:
# the program gets a copy it can read.
for var in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    opts=${!var:-}
    [[ ":$opts" =~ :suppressions=([^:]+) ]] || continue
    copy="$E2E_TMP/$var.supp"
    cp "${BASH_REMATCH[1]}" "$copy" && chmod 644 "$copy"
    export "$var=${opts/suppressions=${BASH_REMATCH[1]}/suppressions=$copy}"
done
# The throwaway account, made only as root and removed at the end, with the
# home folder a case gives it (made only when it is in the case's folder).
account=""
make_account() {
    [ "$(id -u)" -eq 0 ] || {
        c_skip="the program would fall back to the home folder of the account running it, $(getent passwd "$(id -u)" | cut -d: -f6); run as root to run it as a throwaway account"
        return 0
    }
    local home=$1 out=""
    # A system account: no password, no mail folder, no login shell; made
    # once, then given the next case's home. Tried again while another run
    # holds the lock on the account files.
    for _ in $(seq 20); do
        if [ -z "$account" ]; then
            out=$(useradd --system --user-group --no-create-home --home-dir "$home" \
                --shell /usr/sbin/nologin "quenrith-home-$$" 2>&1) && account=quenrith-home-$$ && break
        else
            out=$(usermod --home "$home" "$account" 2>&1) && break
        fi
        sleep 0.5
    done
    [ -n "$account" ] && [ "$(getent passwd "$account" | cut -d: -f6)" = "$home" ] \
        || fail "could not make a throwaway account with the home $home: $out"
    [[ "$home" != "$C"/* ]] || mkdir -m 700 "$home"
}
remove_account() {
    [ -n "$account" ] || return 0
    for _ in $(seq 20); do
        userdel "$account" 2>/dev/null && { account=""; return 0; }
        sleep 0.5
    done
    userdel -f "$account" || echo "could not remove the account $account" >&2
    account=""
}
# Read-only case folders must not stop the clean-up when run as a user.
trap 'chmod -R u+rwX "$E2E_TMP" 2>/dev/null; e2e_cleanup; remove_account' EXIT

not_found_text=$(printf '%s\n\n%s' "That the hadith.dat file was not found? " \
    "Create a text file named hadith.dat using NotePad with 1 tip per line. Then place it in the same directory as the application. ")
sanitizer='AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:|Segmentation|Aborted|terminate called|core dumped|QFATAL|Fatal|ASSERT'

# Bytes from a fixed seed.
seeded_bytes() { perl -e 'srand($ARGV[0]); print pack("C*", map { int(rand(256)) } 1 .. $ARGV[1])' "$1" "$2"; }


# --- The cases. Each prepares $C and may change these (defaults in new_case):
#   c_user     self | nobody | account    who runs the program
#   c_skip     why the case cannot run here ("" when it can)
#   c_text     what the text box must hold, compared with $C/expected.txt,
#              or "regex:<ERE>" for the whole text, or "tip" for any text
#              that is neither of the two messages
#   c_conf     saved | unchanged      the settings file afterwards
#   c_keys     lines [Options] must hold when saved
#   c_warn     an ERE every line the program prints must match ("" for none)
#   c_within   seconds from start to the main window
#   c_start    normal | cwd_deleted   how the program is started
#   c_during   a command run while the main window shows
#   c_env      extra arguments to env(1) when starting
#   c_args     the program's arguments
#   c_after    a command run after the program has ended and been checked
#   c_close_warning  yes: closing the main window cannot save, and a box
#              says so before the window goes

data_garbage() {
    seeded_bytes 20240 1000000 >"$C/prog/hadith.dat"
    c_text=tip
}
data_nul_bytes() {
    # Not at the very end of the saying: the clipboard drops a final NUL.
    for _ in 1 2 3; do printf 'Sayi\0ng with\0 NUL$Sou\0rce*Narr\0ator\n'; done >"$C/prog/hadith.dat"
    # The source is the box's last paragraph.
    printf 'Sayi\0ng with\0 NUL\n\nSou\0rce' >"$C/expected.txt"
}
data_50mb_line() {
    perl -e 'print substr("Patience is light " x 2777778, 0, 50000000), "\$Source*Narrator\n"' \
        >"$C/prog/hadith.dat"
    # Shown cut to 32767 characters and an ellipsis.
    { perl -e 'print substr("Patience is light " x 2000, 0, 32767)'; printf '\u2026\n\nSource'; } >"$C/expected.txt"
    c_within=20
}
data_million_empty_lines() {
    perl -e 'print "\n" x 1000000' >"$C/prog/hadith.dat"
    : >"$C/expected.txt"
    c_within=20
}
data_invalid_utf8() {
    for _ in 1 2 3; do printf 'Caf\xe9 au lait \x80 na\xefve \xff$S\xf6urce*N\xe4rrator\n'; done >"$C/prog/hadith.dat"
    # Not UTF-8, so read as Windows-1252 (0x80 is the euro sign, 0xFF is y with diaeresis).
    printf 'Caf\u00e9 au lait \u20ac na\u00efve \u00ff\n\nS\u00f6urce' >"$C/expected.txt"
}
data_only_dollar() {
    printf '$\n$\n$\n' >"$C/prog/hadith.dat"
    : >"$C/expected.txt"
}
data_only_star() {
    printf '*\n*\n*\n' >"$C/prog/hadith.dat"
    printf '*' >"$C/expected.txt"
}
data_only_dollar_star() {
    printf '$*$*\n$*$*\n$*$*\n' >"$C/prog/hadith.dat"
    : >"$C/expected.txt"
}
data_directory() {
    mkdir "$C/prog/hadith.dat"
    printf '%s' "$not_found_text" >"$C/expected.txt"
}
data_fifo() {
    mkfifo "$C/prog/hadith.dat"
    printf '%s' "$not_found_text" >"$C/expected.txt"
}
data_dangling_symlink() {
    ln -s "$C/prog/gone.dat" "$C/prog/hadith.dat"
    printf '%s' "$not_found_text" >"$C/expected.txt"
}
data_symlink_loop() {
    ln -s hadith.dat "$C/prog/hadith.dat"
    printf '%s' "$not_found_text" >"$C/expected.txt"
}
data_unreadable() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    chmod 000 "$C/prog/hadith.dat"
    printf 'The hadith.dat file could not be read: Permission denied\n\n%s' \
        "$(readlink -f "$C/prog")/hadith.dat" >"$C/expected.txt"
    c_user=nobody
}

settings_corrupt_text() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    mkdir -p "$(dirname "$conf")"
    printf 'this line has no equals sign\n[Options]\nOrder=True\n=a value without a key\nRandom=False\nStart=7\nFirstTime\n[a section never closed\n%%%%%%=\x7f\x01\n' >"$conf"
    # Order, Random and Start survive: tip 8 is shown; the options window
    # shows the stored 7 and its OK saves them back and shows tip 7, with no
    # warning.
    c_during=save_options
    c_text='regex:^Saying 7$'
    c_keys='Order=True Random=False Start=7 FirstTime=False'
}
settings_binary_garbage() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    mkdir -p "$(dirname "$conf")"
    seeded_bytes 4711 4096 >"$conf"
    c_text='regex:^Saying ([1-9]|10)$'
}
settings_read_only_file() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    mkdir -p "$(dirname "$conf")"
    write_options Order=True Random=False Start=3 >"$conf"
    chmod 444 "$conf"
    c_user=nobody c_conf=unchanged c_text='regex:^Saying 4$'
    c_warn='^quenrith: could not (save the options|save the current hadith number): .*$'
    c_close_warning=yes
}
settings_read_only_folder() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    mkdir -p "$(dirname "$conf")"
    write_options Order=True Random=False Start=3 >"$conf"
    chmod 555 "$(dirname "$conf")"
    c_user=nobody c_conf=unchanged c_text='regex:^Saying 4$'
    c_warn='^quenrith: could not (save the options|save the current hadith number): .*$'
    c_close_warning=yes
}

workdir_read_only() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    chmod 555 "$C/work"
    # Nothing is written there on Linux: start at login is the autostart
    # entry, without a word.
    c_user=nobody c_text='regex:^Saying ([1-9]|10)$'
    c_after='[ -f "$C/home/.config/autostart/quenrith.desktop" ] || case_fail "not registered at login"'
}
workdir_deleted_before_start() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    c_start=cwd_deleted c_text='regex:^Saying ([1-9]|10)$'
    c_warn='^QFileSystemEngine::currentPath: .*$'
}
workdir_deleted_after_start() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    c_text='regex:^Saying ([1-9]|10)$'
    c_during='rm -r "$C/work" && press alt+n'
}

# Without HOME the program takes the account's home folder; these run as
# the throwaway account.
home_unset() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    # A home folder that does not exist, in a folder the account cannot
    # write: nothing is saved, and the failures are said.
    make_account /nonexistent
    conf=/nonexistent/.config/quenrith/quenrith.conf
    c_user=account c_conf=unchanged c_text='regex:^Saying ([1-9]|10)$'
    c_env=(-u HOME -u XDG_CONFIG_HOME)
    c_warn='^quenrith: could not (register to start at login|save the options): .*$'
    c_close_warning=yes
}
home_unset_account_home() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    # The options and the autostart entry are saved in the account's home.
    make_account "$C/account"
    conf=$C/account/.config/quenrith/quenrith.conf
    c_user=account c_text='regex:^Saying ([1-9]|10)$'
    c_env=(-u HOME -u XDG_CONFIG_HOME)
    c_after='[ -f "$C/account/.config/autostart/quenrith.desktop" ] || case_fail "no autostart entry in the account home"'
}

# --- Files that are not what they seem: links planted where the program
# writes, pipes, folders and huge files where it reads.

# The file a link points at: someone else's, it must stay as it was.
plant_link() {
    printf 'precious\n' >"$C/victim"
    ln -s "$C/victim" "$1"
    c_after="${c_after:+$c_after; }victim_intact"
}
victim_intact() {
    [ "$(cat "$C/victim")" = precious ] || case_fail "the file behind the link was changed"
}

link_regtemp() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    # The working folder may be shared, such as /tmp.
    plant_link "$C/work/Regtemp.reg"
    c_text='regex:^Saying ([1-9]|10)$'
    c_after+='; [ "$(readlink "$C/work/Regtemp.reg")" = "$C/victim" ] || case_fail "the link was replaced"'
}
link_regtemp_dangling() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    ln -s "$C/made-through-the-link" "$C/work/Regtemp.reg"
    c_text='regex:^Saying ([1-9]|10)$'
    c_after='[ ! -e "$C/made-through-the-link" ] || case_fail "a file was made through the link"'
}
link_settings() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    mkdir -p "$(dirname "$conf")"
    write_options Order=True Random=False Start=3 >"$C/elsewhere.conf"
    chmod 600 "$C/elsewhere.conf"
    ln -s "$C/elsewhere.conf" "$conf"
    # The user's own link to their own private file: read and saved through
    # it; the link stays, the file stays private.
    c_text='regex:^Saying 4$' c_keys='Start=4 FirstTime=False'
    c_after='[ -L "$conf" ] || case_fail "the link was replaced"
             [ "$(stat -c %a "$C/elsewhere.conf")" = 600 ] || case_fail "the file is no longer private"
             grep -qx "Start=4" "$C/elsewhere.conf" || case_fail "the file behind the link was not saved"
             [ -z "$(find "$C" -maxdepth 1 -name ".elsewhere.conf.*")" ] || case_fail "a temporary file was left"'
}
link_settings_lock() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    mkdir -p "$(dirname "$conf")"
    write_options FirstTime=True >"$conf"
    plant_link "$conf.lock"
    c_conf=unchanged c_text='regex:^Saying ([1-9]|10)$'
    c_warn='^quenrith: could not save the options: .*\.lock could not be locked: it is a link$'
    c_close_warning=yes
}
link_autostart() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    mkdir -p "$C/home/.config/autostart"
    plant_link "$C/home/.config/autostart/quenrith.desktop"
    c_text='regex:^Saying ([1-9]|10)$'
    c_warn='^quenrith: could not register to start at login: .*quenrith\.desktop was not made by Quenrith.*$'
    c_after+='; [ -L "$C/home/.config/autostart/quenrith.desktop" ] || case_fail "the link was removed"'
}
settings_fifo() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    mkdir -p "$(dirname "$conf")"
    mkfifo "$conf"
    c_conf=unchanged c_text='regex:^Saying ([1-9]|10)$' c_within=10
    c_warn='^quenrith: (the options file .* is not used \(it is not a regular file\); the default options apply and the file is left as it is|could not save the options: .* is left as it is: it is not a regular file)$'
    c_during=close_notice
    c_after='said_once "is not used"'
    c_close_warning=yes
}
settings_huge() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    mkdir -p "$(dirname "$conf")"
    write_options Order=True Random=False Start=3 >"$conf"
    truncate -s 2G "$conf"
    c_conf=unchanged c_text='regex:^Saying ([1-9]|10)$' c_within=10
    c_warn='^quenrith: (the options file .* is not used \(it is larger than 1 MB\); the default options apply and the file is left as it is|could not save the options: .* is left as it is: it is larger than 1 MB)$'
    c_during=close_notice
    c_after='said_once "is not used"'
    c_close_warning=yes
}
settings_unreadable() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    mkdir -p "$(dirname "$conf")"
    # A first run that would register, had the file been read.
    write_options FirstTime=True Show%20Hadith%20At%20Startup=1 Order=True Random=False Start=3 >"$conf"
    chmod 000 "$conf"
    c_user=nobody c_conf=unchanged c_text='regex:^Saying ([1-9]|10)$' c_during=close_notice
    c_warn='^quenrith: (the options file .* is not used \(Permission denied\); the default options apply and the file is left as it is|could not save the options: .* is left as it is: Permission denied)$'
    c_after='said_once "is not used"
             [ ! -e "$C/home/.config/autostart/quenrith.desktop" ] || case_fail "registered at login"
             [ ! -e "$C/work/Regtemp.reg" ] || case_fail "Regtemp.reg was written"'
    c_close_warning=yes
}
settings_lock_folder() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    mkdir -p "$conf.lock"
    write_options Order=True Random=False Start=3 >"$conf"
    # Shown and closed at once; the saves are refused and said.
    c_conf=unchanged c_text='regex:^Saying 4$'
    c_warn='^quenrith: could not (save the options|save the current hadith number): .*\.lock could not be locked: Is a directory$'
    c_close_warning=yes
}
settings_section_lower_case() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    mkdir -p "$(dirname "$conf")"
    printf '[options]\nOrder=True\nRandom=False\nStart=3\n' >"$conf"
    c_text='regex:^Saying 4$' c_keys='Order=True Random=False Start=4 FirstTime=False'
    c_after='[ "$(grep -ci "^\[options\]" "$conf")" = 1 ] || case_fail "not one [Options] section"'
}
settings_byte_order_mark() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    mkdir -p "$(dirname "$conf")"
    # As an editor may save it: start at login off, in order from tip 3.
    printf '\xef\xbb\xbf[Options]\nShow%%20Hadith%%20At%%20Startup=0\nOrder=True\nRandom=False\nStart=3\n' >"$conf"
    c_text='regex:^Saying 4$' c_keys='Order=True Random=False Start=4 FirstTime=False'
    c_after='[ ! -e "$C/home/.config/autostart/quenrith.desktop" ] || case_fail "registered at login"
             [ ! -e "$C/work/Regtemp.reg" ] || case_fail "Regtemp.reg was written"
             [ "$(head -c 3 "$conf" | od -An -tx1 | tr -d " ")" = efbbbf ] || case_fail "the byte-order mark is gone"'
}
startup_turned_off() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    mkdir -p "$(dirname "$conf")"
    # Start at login turned off, the first run never closed with OK.
    write_options Show%20Hadith%20At%20Startup=0 >"$conf"
    c_text='regex:^Saying ([1-9]|10)$'
    c_after='[ ! -e "$C/home/.config/autostart/quenrith.desktop" ] || case_fail "registered again"
             [ ! -e "$C/work/Regtemp.reg" ] || case_fail "Regtemp.reg was written"'
}

# --- The command line: nothing on it keeps the window from opening, and a
# collection named on it that cannot be read is named with the reason.

arg_lone_file() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    # As a file manager opens a file with the program.
    printf 'Own saying 1$S*N\nOwn saying 2$S*N\n' >"$C/own file.dat"
    c_args=("$C/own file.dat") c_text='regex:^Own saying [12]$'
}
arg_stray() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    # A switch of another system: said, and the usual collection read.
    c_args=(/s) c_text='regex:^Saying ([1-9]|10)$'
    c_warn="^quenrith: Unexpected argument '/s' \(there is no such file\)\. It is ignored\.$"
    c_after='said_once "Unexpected argument"'
}
arg_unknown_option() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    c_args=(-x) c_text='regex:^Saying ([1-9]|10)$'
    c_warn="^quenrith: Unknown option 'x'\. It is ignored\.$"
    c_after='said_once "Unknown option"'
}
# The text box names the file and why it is no collection.
named_collection() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    c_args=(--collection "$1")
    printf 'The collection could not be read: %s\n\n%s' "$2" "$1" >"$C/expected.txt"
}
collection_device() { named_collection /dev/zero "it is a device"; }
collection_fifo() {
    mkfifo "$C/pipe"
    named_collection "$C/pipe" "it is not a regular file"
    c_within=10 # never waited on
}
collection_folder() { named_collection "$C/work" "it is a folder"; }
collection_missing() { named_collection "$C/gone.dat" "there is no such file"; }
collection_unreadable() {
    named_collection "$C/locked.dat" "Permission denied"
    numbered_tips 10 >"$C/locked.dat"
    chmod 000 "$C/locked.dat"
    c_user=nobody
}

program_folder_not_utf8() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    c_progdir="$C/pr"$'\xff'"og"
    mv "$C/prog" "$c_progdir"
    # A decoy where the program must not look.
    printf 'Decoy$Working folder*Nobody\n' >"$C/work/hadith.dat"
    c_text='regex:^Saying ([1-9]|10)$'
    c_warn='^quenrith: could not register to start at login: The program.s folder name is not valid UTF-8, so an autostart entry cannot name it\.$'
}

# A home folder whose name is not UTF-8: its options are read (in order from
# 3, not at random; not to start at login) and saved there, and nothing is
# made beside it under the name with U+FFFD.
home_not_utf8() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    # shellcheck disable=SC2034 # odd_sibling is read by c_after
    odd_home="$C/h"$'\xff'"ome" odd_sibling="$C/h"$'\xef\xbf\xbd'"ome"
    mv "$C/home" "$odd_home"
    conf="$odd_home/.config/quenrith/quenrith.conf"
    mkdir -p "$(dirname "$conf")"
    write_options Order=True Random=False Start=3 Show%20Hadith%20At%20Startup=0 >"$conf"
    c_env=(-u HOME -u XDG_CONFIG_HOME "HOME=$odd_home")
    c_text='regex:^Saying 4$' c_keys='FirstTime=False Start=4'
    c_after='[ ! -e "$odd_sibling" ] || case_fail "a folder named with U+FFFD was made"
             [ ! -e "$odd_home/.config/autostart" ] || case_fail "registered at login"'
}
# A collection named on the command line in a folder whose name is not UTF-8.
arg_file_not_utf8() {
    numbered_tips 10 >"$C/prog/hadith.dat"
    mkdir "$C/d"$'\xff'"ir"
    printf 'Own saying 1$S*N\nOwn saying 2$S*N\n' >"$C/d"$'\xff'"ir/own.dat"
    c_args=("$C/d"$'\xff'"ir/own.dat") c_text='regex:^Own saying [12]$'
}

# The line that says so is printed once.
said_once() {
    [ "$(grep -c -- "$1" "$C/out.txt")" = 1 ] || case_fail "'$1' was not said exactly once"
}

all_cases=(
    data_garbage data_nul_bytes data_50mb_line data_million_empty_lines data_invalid_utf8
    data_only_dollar data_only_star data_only_dollar_star
    data_directory data_fifo data_dangling_symlink data_symlink_loop data_unreadable
    settings_corrupt_text settings_binary_garbage settings_read_only_file settings_read_only_folder
    workdir_read_only workdir_deleted_before_start workdir_deleted_after_start
    home_unset home_unset_account_home
    link_regtemp link_regtemp_dangling link_settings link_settings_lock link_autostart
    settings_fifo settings_huge settings_unreadable settings_lock_folder settings_section_lower_case settings_byte_order_mark
    startup_turned_off
    arg_lone_file arg_stray arg_unknown_option
    collection_device collection_fifo collection_folder collection_missing collection_unreadable
    program_folder_not_utf8 home_not_utf8 arg_file_not_utf8
)


# Opens the options window and presses its OK, which saves all options; a
# warning box (titled "Quenrith") must not follow.
save_options() {
    # "Options" at 4830, 810 (1215 x 375) in the 6075-twip main window.
    click_twips "$main" 6075 5437 997
    local opts
    opts=$(wait_window "Quenrith options" 20) || case_fail "the options window did not open"
    focus_window "$opts"
    # "OK, Insh'Allah!" at 4095, 165 (1035 x 555) in the 5295-twip window.
    click_twips "$opts" 5295 4612 442
    local box
    if box=$(wait_window "Quenrith" 3); then
        focus_window "$box"
        press Return
        case_fail "a warning box followed the options window's OK"
    fi
    wait_gone "Quenrith options" 20 || case_fail "OK did not close the options window"
}

# The box that says the options file cannot be used: it must come, over the
# main window, and close with Enter.
close_notice() {
    local box
    box=$(wait_window "Quenrith" 20) || case_fail "no box said that the options file cannot be used"
    focus_window "$box"
    press Return
    wait_gone "Quenrith" 10 || case_fail "Enter did not close the box"
}

# --- Running one case.

case_fail() {
    kill -0 "$XVFB_PID" 2>/dev/null || echo "--- the X server (pid $XVFB_PID) has ended" >&2
    APP_OUT="$C/out.txt" fail_with_output "$case_name: $*"
}

new_case() {
    case_name=$1
    C="$E2E_TMP/cases/$1"
    mkdir -p "$C/prog" "$C/home/.config" "$C/work" "$C/run"
    chmod 700 "$C/run"
    cp "$exe" "$C/prog/quenrith"
    conf="$C/home/.config/quenrith/quenrith.conf"
    c_user=self c_skip='' c_text='' c_conf=saved c_keys='FirstTime=False' c_warn='' c_within=60
    c_start=normal c_during='' c_env=() c_args=() c_after='' c_progdir="$C/prog" c_close_warning=''
}

# The file's state, to tell whether the program changed it; never read
# when it is not a small regular file (a pipe would block), nor when the
# test's own user may not read it (a case's file kept from the program).
file_state() {
    if [ -L "$1" ]; then echo "link to $(readlink "$1")"
    elif [ -f "$1" ] && [ -r "$1" ] && [ "$(stat -c %s "$1")" -le 1048576 ]; then sha256sum <"$1"
    elif [ -e "$1" ]; then stat -c '%F %s %Y' "$1"
    else echo absent; fi
}

start_program() {
    local envs=(env "${c_env[@]}")
    local user=()
    [ "$c_user" = nobody ] && user=("${as_nobody[@]}")
    [ "$c_user" = account ] && user=(setpriv --reuid="$account" --regid="$account" --clear-groups)
    # Only what the case unsets is taken away.
    [[ " ${c_env[*]} " == *" -u HOME "* ]] || envs+=("HOME=$C/home")
    [[ " ${c_env[*]} " == *" -u XDG_CONFIG_HOME "* ]] || envs+=("XDG_CONFIG_HOME=$C/home/.config")
    envs+=("XDG_RUNTIME_DIR=$C/run")
    if [ "$c_start" = cwd_deleted ]; then
        (cd "$C/work" && rmdir "$C/work" && exec "${user[@]}" "${envs[@]}" "$c_progdir/quenrith" "${c_args[@]}") \
            >"$C/out.txt" 2>&1 &
    else
        (cd "$C/work" && exec "${user[@]}" "${envs[@]}" "$c_progdir/quenrith" "${c_args[@]}") >"$C/out.txt" 2>&1 &
    fi
    APP_PID=$!
}

# Copies the text box with real input: a click into it, Ctrl+A, Ctrl+C.
copy_shown_text() {
    local id=$1 w h
    window_geometry "$id"
    w=$WIDTH h=$HEIGHT
    focus_window "$id"
    # The text box fills the left of the window, below the title picture.
    xdotool mousemove --window "$id" $((w * 3 / 10)) $((h / 2)) click 1
    sleep 0.3
    press ctrl+a ctrl+c
    timeout 20 "$clip" >"$C/shown.txt" || case_fail "the clipboard could not be read"
}

check_text() {
    local shown
    shown=$(tr -d '\0' <"$C/shown.txt")
    case "$c_text" in
    tip)
        [ "$shown" != "$not_found_text" ] && [[ "$shown" != "The hadith.dat file could not be read"* ]] \
            || case_fail "shows a message instead of a tip: $shown"
        ;;
    regex:*)
        printf '%s' "$shown" | grep -Eqx -- "${c_text#regex:}" \
            || case_fail "the text box holds '$shown', expected ${c_text#regex:}"
        ;;
    *)
        cmp -s "$C/shown.txt" "$C/expected.txt" || {
            echo "shown:" >&2; od -c "$C/shown.txt" | head -n 20 >&2
            echo "expected:" >&2; od -c "$C/expected.txt" | head -n 20 >&2
            case_fail "the text box holds something else"
        }
        ;;
    esac
}

check_output() {
    if grep -Eq "$sanitizer" "$C/out.txt"; then
        case_fail "the program reported a crash or sanitizer error"
    fi
    local line
    while IFS= read -r line; do
        [ -n "$c_warn" ] && printf '%s\n' "$line" | grep -Eqx -- "$c_warn" && continue
        case_fail "unexpected output: $line"
    done <"$C/out.txt"
}

# Sections and key=value lines only, as Qt reads them (a byte-order mark,
# spaces inside the brackets, comment and blank lines); a line Qt skips is
# allowed only when the file held it before the run ($2). Prints the
# [Options] lines.
options_of() {
    awk 'FILENAME == ARGV[1] { before[$0] = 1; next }
         FNR == 1 { sub(/^\xef\xbb\xbf/, "") }
         /^[ \t]*\[/ { section = $0; sub(/^[ \t]*\[[ \t]*/, "", section); sub(/[ \t]*\].*$/, "", section); next }
         /^[ \t]*(;.*)?$/ { next }
         /=/ { if (section == "Options") print; next }
         !($0 in before) { bad = 1 }
         END { exit bad }' "$2" "$1"
}

check_settings() {
    case "$c_conf" in
    saved)
        [ -f "$conf" ] || case_fail "no settings file at $conf"
        local options key
        options=$(options_of "$conf" "$C/conf.before") || { cat "$conf" >&2; case_fail "the settings file is not valid INI"; }
        for key in $c_keys; do
            grep -qxF -- "$key" <<<"$options" || { cat "$conf" >&2; case_fail "[Options] lacks $key"; }
        done
        ;;
    unchanged)
        [ "$(file_state "$conf")" = "$conf_before" ] || case_fail "the settings file $conf changed"
        ;;
    esac
}

# Waits for the main window while the program runs; prints its id.
wait_main() {
    local id
    for _ in $(seq 600); do
        id=$(xdotool search --onlyvisible --name '^Quenrith Version 1\.0$' 2>/dev/null | head -n1 || true)
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        kill -0 "$APP_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

run_case() {
    kill -0 "$XVFB_PID" 2>/dev/null || fail "the X server (pid $XVFB_PID) has ended"
    new_case "$1"
    "$1"
    if [ -n "$c_skip" ]; then
        echo "SKIP $case_name: $c_skip"
        skipped+=("$case_name")
        return 0
    fi
    if [ "$c_user" = nobody ] && [ ${#as_nobody[@]} -gt 0 ]; then
        chown -R nobody:"$(id -gn nobody)" "$C"
    fi
    [ "$c_user" = account ] && chown -R "$account:$account" "$C"
    conf_before=$(file_state "$conf")
    # Its lines, to tell the user's own from those the program wrote.
    : >"$C/conf.before"
    if [ -f "$conf" ] && [ -r "$conf" ] && [ "$(stat -L -c %s "$conf")" -le 1048576 ]; then cat "$conf" >"$C/conf.before"; fi

    local started=$EPOCHREALTIME waited
    start_program
    if ! main=$(wait_main); then
        # With other X servers coming and going on the machine a connection
        # is now and then refused; that says nothing about the program.
        if grep -q 'could not connect to display' "$C/out.txt" && [ "$retried" != "$1" ] \
            && kill -0 "$XVFB_PID" 2>/dev/null && ! kill -0 "$APP_PID" 2>/dev/null; then
            echo "note: $1: the X server refused the program's connection (xdotool sees a" \
                "screen of $(xdotool getdisplaygeometry 2>&1 || true)); starting the case again"
            wait "$APP_PID" || true
            APP_PID=""
            chmod -R u+rwX "$C" && rm -rf "$C"
            retried=$1
            run_case "$1"
            return
        fi
        case_fail "the main window did not appear"
    fi
    waited=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
    awk -v w="$waited" -v m="$c_within" 'BEGIN { exit !(w <= m) }' \
        || case_fail "the main window took ${waited}s (at most ${c_within}s)"
    kill -0 "$APP_PID" 2>/dev/null || case_fail "the program ended with its window up"

    if [ -n "$c_during" ]; then
        focus_window "$main"
        eval "$c_during"
    fi
    copy_shown_text "$main"
    check_text

    focus_window "$main"
    press Escape
    if [ -n "$c_close_warning" ]; then
        local box
        box=$(wait_window "Quenrith" 20) || case_fail "no box said that the options could not be saved"
        focus_window "$box"
        press Return
    fi
    wait_gone "Quenrith Version 1.0" 20 || case_fail "Esc did not close the main window"
    local rc=0
    for _ in $(seq 200); do
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$APP_PID" 2>/dev/null && case_fail "the program is still running 20s after Esc"
    wait "$APP_PID" || rc=$?
    APP_PID=""
    [ "$rc" -eq 0 ] || case_fail "the program exited with $rc"

    check_output
    check_settings
    [ -z "$c_after" ] || eval "$c_after"
    local warned=none
    [ -s "$C/out.txt" ] && warned=$(sort -u "$C/out.txt" | paste -sd '|')
    echo "PASS $case_name: window after ${waited}s, exit 0, settings $c_conf, printed: $warned"
}

start_x
retried=
skipped=()
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=("${all_cases[@]}")
total=${#cases[@]}
done_count=0
for name in "${cases[@]}"; do
    declare -F "$name" >/dev/null || fail "no case named $name"
    done_count=$((done_count + 1))
    echo "case $done_count/$total: $name"
    run_case "$name"
done
# 77: every case asked for was skipped (CTest shows it as skipped).
[ ${#skipped[@]} -lt "$total" ] || exit 77
echo "PASS: e2e bad inputs${skipped:+ (skipped: ${skipped[*]})}"
