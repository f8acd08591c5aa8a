# Seeded host sessions against the plug-in file, the invariants checked after every block
# (tunehive-soak). The third argument, or TUNEHIVE_SOAK_SEEDS, sets how many scenarios run;
# they run in four processes at once (the checks of the saved state mostly wait for the
# plug-in's message thread). A failure prints the command that replays its seed; a shard that
# fails prints its own standard error too, where a crash leaves its seed and a backtrace
# (resolved to functions and lines here). TUNEHIVE_SOAK_FAULT=abort|thread-exception makes the
# first shard fail on purpose (tests/host/soak_report.sh).
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

soak="$(dirname "$host")/tunehive-soak"
seeds="${3:-${TUNEHIVE_SOAK_SEEDS:-200}}"
first="${TUNEHIVE_SOAK_FIRST_SEED:-1}"
shards=4
per=$(( (seeds + shards - 1) / shards ))

# The frames backtrace_symbols_fd prints as FILE(+OFFSET) or FILE(SYMBOL+OFFSET), each with
# the function and source line addr2line finds for it (the address before the return
# address, which lies in the call).
resolve_frames() {
    local line file offset where
    while IFS= read -r line; do
        where=""
        if [[ "$line" =~ ^(/[^\(]+)\(\+(0x[0-9a-fA-F]+)\) ]] && command -v addr2line >/dev/null; then
            file="${BASH_REMATCH[1]}"
            offset="$(printf '0x%x' $(( BASH_REMATCH[2] - 1 )))"
            where="$(addr2line -f -C -e "$file" "$offset" 2>/dev/null | paste -sd ' ' -)"
            [[ "$where" == "?? ??:0" ]] && where=""
        fi
        echo "$line${where:+   $where}"
    done
}

pids=()
ranges=()
for ((i = 0; i < shards; i++)); do
    from=$(( first + i * per ))
    count=$(( seeds - i * per < per ? seeds - i * per : per ))
    [ "$count" -gt 0 ] || continue
    fault=()
    if [ "$i" -eq 0 ] && [ -n "${TUNEHIVE_SOAK_FAULT:-}" ]; then
        fault=(--inject-fault "$TUNEHIVE_SOAK_FAULT")
    fi
    "$soak" --seeds "$count" --first-seed "$from" "${fault[@]}" "$plugin" >"$scratch/shard$i" 2>"$scratch/shard$i.err" &
    pids+=("$!")
    ranges+=("$i:$from-$(( from + count - 1 ))")
done

status=0
for n in "${!pids[@]}"; do
    shard_status=0
    wait "${pids[$n]}" || shard_status=$?
    [ "$shard_status" -eq 0 ] && continue
    status=1
    i="${ranges[$n]%%:*}"
    reason="exit status $shard_status"
    if [ "$shard_status" -gt 128 ]; then
        reason="signal $(kill -l $(( shard_status - 128 )) 2>/dev/null || echo $(( shard_status - 128 )))"
    fi
    echo "--- shard $i (seeds ${ranges[$n]#*:}) failed: $reason; its standard error:"
    grep -v -e '^ALSA' "$scratch/shard$i.err" | resolve_frames || true
    echo "--- end of shard $i's standard error"
done
cat "$scratch"/shard?

check "$seeds soak scenarios from seed $first keep every invariant" test "$status" -eq 0

finish
