#!/usr/bin/env bash
# zarvik-io as a script runs it: its exit statuses, the simulated card's settings, nothing written
# on refused input, programs at once on one shared card, and a monitor that Ctrl+C ends cleanly. A
# build for another processor runs through its emulator (ZARVIK_EMULATOR).
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

check() { # description condition...
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $what" >&2
        sed 's/^/  out: /' "$work/out" >&2
        sed 's/^/  err: /' "$work/err" >&2
    fi
}

# Windows ends its lines with CR LF.
unix_lines() {
    sed -i 's/\r$//' "$@"
}
windows=false
case "$program" in *.exe) windows=true ;; esac

expect_status() { # status description [VAR=value...] -- arguments...
    local want=$1 what=$2
    shift 2
    local settings=()
    while [ "$1" != "--" ]; do
        settings+=("$1")
        shift
    done
    shift
    # shellcheck disable=SC2086
    env "${settings[@]}" ${ZARVIK_EMULATOR:-} "$program" "$@" >"$work/out" 2>"$work/err"
    local got=$?
    unix_lines "$work/out" "$work/err"
    check "$what: exit status $got, expected $want" [ "$got" = "$want" ]
}

no_writes() {
    ! grep -q '^RelOut' "$work/trace"
}

expect_status 0 "help" -- --help
check "help lists monitor" grep -q '^  monitor ' "$work/out"
expect_status 0 "pulse help" -- pulse --help
check "pulse help names --freq" grep -q -- '--freq <F>' "$work/out"
expect_status 2 "unknown command" -- blink
check "unknown command named" grep -q 'unknown command "blink"' "$work/err"

rm -f "$work/trace"
expect_status 2 "malformed frequency" ZARVIK_SIM_TRACE="$work/trace" -- pulse 8 --freq 5parsecs
check "malformed frequency: nothing written" no_writes
expect_status 1 "write to an input port" ZARVIK_SIM_TRACE="$work/trace" -- set a 0x01
check "input port: nothing written" no_writes
expect_status 1 "no card" ZARVIK_SIM_CARDS= ZARVIK_SIM_TRACE="$work/trace" -- get
expect_status 1 "failing query" ZARVIK_SIM_CARDS='Bench=0E57;!5' -- --card 1 get
check "failing query named" grep -q 'card 1: <Error 5 Querying>' "$work/err"
expect_status 1 "absent card" -- --card 9 config b=out
check "absent card: nothing written" no_writes

# An output that cannot be written is an error, not a success.
# shellcheck disable=SC2086
${ZARVIK_EMULATOR:-} "$program" get a >/dev/full 2>"$work/err"
status=$?
check "full device: exit status $status" [ "$status" = 1 ]
check "full device: the message" grep -q '^zarvik-io: writing the output failed' "$work/err"
# shellcheck disable=SC2086
${ZARVIK_EMULATOR:-} "$program" get a >&- 2>"$work/err"
status=$?
check "closed output: exit status $status" [ "$status" = 1 ]

# A command line that cannot be parsed still answers in JSON when asked to.
expect_status 2 "JSON parse error" -- --json --card
check "JSON parse error: one object" grep -qx '{"error":"Missing value after .--card.\. (zarvik-io --help tells more)"}' \
    "$work/out"

# The command-line program loads Qt Core, not the graphics libraries.
if [ -z "${ZARVIK_EMULATOR:-}" ]; then
    ldd "$program" >"$work/out" 2>"$work/err"
    check "Qt Core only" bash -c "grep -q libQt6Core '$work/out' && ! grep -q 'libQt6\(Gui\|Widgets\)' '$work/out'"
fi

rm -f "$work/trace"
expect_status 0 "pulse" ZARVIK_SIM_TRACE="$work/trace" -- --json pulse 9 --freq 1MHz --count 3
unix_lines "$work/trace"
check "pulse started bit 9" grep -qx 'RelOutPortL 0 0x0050 0x00000200' "$work/trace"
check "pulse reports JSON" grep -q '"periodTicks":125' "$work/out"

# A bench script on the simulated card, the card living in a file from one command to the next.
state="$work/state"
expect_status 0 "kept: config" ZARVIK_SIM_STATE="$state" -- config a=in b=out
expect_status 0 "kept: set" ZARVIK_SIM_STATE="$state" -- set b 0x5A
expect_status 0 "kept: get" ZARVIK_SIM_STATE="$state" -- get a
check "kept: the loopback shows port B on port A" grep -qx '0x5A' "$work/out"
expect_status 0 "kept: pulse" ZARVIK_SIM_STATE="$state" -- pulse 8 --freq 250kHz --duty 25% \
    --continuous
expect_status 0 "kept: measure" ZARVIK_SIM_STATE="$state" -- measure 0
check "kept: the train is measured" grep -qx 'Bit 0  3µs / 1µs  250kHz' "$work/out"
expect_status 0 "kept: monitor" ZARVIK_SIM_STATE="$state" -- monitor --count 100 --timeout 60
at_least_100() {
    local total
    total=$(sed -n 's/^total \([0-9]*\) interrupts.*/\1/p' "$work/out")
    [ -n "$total" ] && [ "$total" -ge 100 ]
}
check "kept: the train's interrupts counted" at_least_100

# Programs at once on one card: sixteen writers all served, and a monitor that ends meanwhile
# takes nothing of theirs with it.
shared="$work/shared"
expect_status 0 "shared: config" ZARVIK_SIM_STATE="$shared" -- config a=in b=out
# shellcheck disable=SC2086
ZARVIK_SIM_STATE="$shared" ${ZARVIK_EMULATOR:-} "$program" monitor --timeout 2 >/dev/null 2>&1 &
monitor=$!
writers=()
for ((n = 1; n <= 16; ++n)); do
    # shellcheck disable=SC2086
    ZARVIK_SIM_STATE="$shared" ${ZARVIK_EMULATOR:-} "$program" set b "$n" >/dev/null \
        2>"$work/writer$n" &
    writers+=($!)
done
refused=0
for writer in "${writers[@]}"; do
    wait "$writer" || refused=$((refused + 1))
done
check "shared: no writer refused ($refused)" [ "$refused" = 0 ]
expect_status 0 "shared: set" ZARVIK_SIM_STATE="$shared" -- set b 0x5A
wait "$monitor"
expect_status 0 "shared: get after the monitor ended" ZARVIK_SIM_STATE="$shared" -- get a
check "shared: the monitor kept the last write" grep -qx '0x5A' "$work/out"

# Paths that hold no card: refused with exit status 1, and left as they were.
echo "my notes" >"$work/notes.txt"
expect_status 1 "notes refused" ZARVIK_SIM_STATE="$work/notes.txt" -- get a
check "notes named" grep -q 'notes.txt" holds no simulated cards' "$work/err"
check "notes kept" [ "$(cat "$work/notes.txt")" = "my notes" ]
if $windows; then # no FIFOs there: a device is its path that holds no file
    expect_status 1 "device refused" ZARVIK_SIM_STATE=NUL -- get a
    check "device named" grep -q '"NUL" is a device, not a regular file' "$work/err"
else
    mkfifo "$work/fifo"
    expect_status 1 "FIFO refused" ZARVIK_SIM_STATE="$work/fifo" -- get a
    check "FIFO named" grep -q 'fifo" is a FIFO, not a regular file' "$work/err"
    check "FIFO kept" [ -p "$work/fifo" ]
fi
expect_status 1 "missing folder refused" ZARVIK_SIM_STATE="$work/none/state" -- get a
if $windows; then # the system's words for the reason follow, Wine's differ from Windows'
    check "missing folder named" grep -q 'cannot reach "[^"]*/none/state": [A-Z]' "$work/err"
else
    check "missing folder named" grep -q 'cannot create .*No such file or directory' "$work/err"
fi

expect_status 0 "monitor timeout" -- monitor --timeout 200ms
check "monitor timeout total" grep -q '^total 0 interrupts in .* (Timeout)$' "$work/out"

# The self-test as a production line runs it: its exit status says whether the fixture is good.
expect_status 0 "selftest" -- selftest
check "selftest passes every bit" grep -qx 'bit 23: pass' "$work/out"
expect_status 1 "selftest with a stuck bit" ZARVIK_SIM_FAULTS='stuck 3=1' -- selftest
check "selftest names the stuck bit" grep -qx 'bit 3: stuck at 1' "$work/out"
expect_status 1 "selftest with a malformed fault left out" ZARVIK_SIM_FAULTS='open 11; cross 3 4' \
    -- selftest
check "malformed fault named" grep -q 'ZARVIK_SIM_FAULTS: left out "open 11"' "$work/err"
check "the good fault applied" grep -qx 'bit 4: bit 3 and bit 4 crossed' "$work/out"

# Ctrl+C once the events are enabled (the 48th write of the trace): a clean end with the total.
rm -f "$work/trace"
# shellcheck disable=SC2086
ZARVIK_SIM_TRACE="$work/trace" ${ZARVIK_EMULATOR:-} "$program" monitor --json >"$work/out" \
    2>"$work/err" &
monitor=$!
for ((i = 0; i < 600; ++i)); do # a hang guard of a minute
    [ "$(grep -c '^RelOutPortB' "$work/trace" 2>/dev/null)" = 48 ] && break
    sleep 0.1
done
kill -INT "$monitor"
wait "$monitor"
status=$?
check "monitor Ctrl+C: exit status $status" [ "$status" = 0 ]
check "monitor Ctrl+C: the total" grep -q '"status":"Aborted"' "$work/out"
check "monitor Ctrl+C: the abort" grep -q '^AbortRequest 0' "$work/trace"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
