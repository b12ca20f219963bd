# Sourced by the scripts that run the ThreadSanitizer build: the suites of the threads, each a line
# "SUITE FILTER [SHARDS]" (its GoogleTest filter; SHARDS: run as that many processes at once), and
# how one is started.
thread_suites=(
    "device_test SimCardConcurrency.*:SimCardInterrupts.*:SimCardTrace.*:SharedCardFile.*"
    "platform_test Messages.*:Thread.*"
    "ring_test *"
    "event_test * 2" # its stop stress test mostly waits on threads
    "zarvik_io_test ZarvikIoMonitor.*"
    "selftest_test Selftest.*"
)

# ThreadSanitizer cannot map its shadow memory under some kernels' address randomisation.
fixed_layout=()
setarch "$(uname -m)" -R true 2>/dev/null && fixed_layout=(setarch "$(uname -m)" -R)
# under_tsan SUITE [ARGUMENT...]
under_tsan() {
    TSAN_OPTIONS="halt_on_error=1" "${fixed_layout[@]}" "build-tsan/bin/$1" "${@:2}"
}
