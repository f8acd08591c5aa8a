# A soak shard that dies says why: each fault the soak can inject ends its shard, and the
# soak's output (which ctest shows) carries the shard's own report, the seed, the backtrace
# with at least one frame resolved to a source line, and the check that failed.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

soak_script="$(dirname "${BASH_SOURCE[0]}")/soak.sh"

# reports FAULT PATTERN...: the soak fails with the fault injected and its output holds every
# pattern (extended regular expressions), each on some line.
reports() {
    local fault="$1"; shift
    local out pattern
    out="$(TUNEHIVE_SOAK_FAULT="$fault" bash "$soak_script" "$host" "$plugin" 4 2>&1)" && {
        echo "the soak passed with the fault $fault injected"; return 1; }
    echo "$out" | sed "s/^/    [$fault] /"
    for pattern in "$@"; do
        grep -Eq -- "$pattern" <<<"$out" || { echo "no line matches: $pattern"; return 1; }
    done
}

frames=('^backtrace \(innermost first\):$' 'tunehive-soak\(.*\).* .*/tools/soak/main\.cpp:[0-9]+'
    '^end of backtrace$' '^FAILED +4 soak scenarios')
check "an abort shows the shard's signal, its seed and a resolved backtrace" \
    reports abort '^--- shard 0 \(seeds 1-1\) failed: signal ABRT' '^tunehive-soak: fatal SIGABRT while playing seed 1$' \
    "${frames[@]}"
check "an exception escaping a thread shows its type and message, then the backtrace" \
    reports thread-exception '^--- shard 0 \(seeds 1-1\) failed: signal ABRT' \
    '^tunehive-soak: std::terminate called after an uncaught exception of type std::system_error: injected fault: a thread that could not be created' \
    '^tunehive-soak: fatal SIGABRT while playing seed 1$' "${frames[@]}"
finish
