# shellcheck shell=bash
# Files the test scripts start the program with. Sourced; prints to
# standard output, which the caller sends where the file belongs.

# An options file: "[Options]", then each KEY=VALUE argument as its own
# line, as given (a key may be written with spaces or with %20, as the
# program reads both).
#   write_options Order=True Random=False Start=4 >"$conf"
write_options() {
    printf '[Options]\n'
    [ $# -eq 0 ] || printf '%s\n' "$@"
}

# An artificial collection of N well-formed sayings, "Saying 1" to
# "Saying N", each with "Source n" and "Narrator n", in CRLF lines as the
# bundled collection has them; WORD in place of "Saying" when given.
#   numbered_tips 10 >"$dir/hadith.dat"
numbered_tips() {
    local count=$1 word=${2:-Saying} n
    for n in $(seq "$count"); do
        printf '%s %d$Source %d*Narrator %d\r\n' "$word" "$n" "$n" "$n"
    done
}
