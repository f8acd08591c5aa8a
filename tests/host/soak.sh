# Seeded host sessions against the plug-in file, the invariants checked after every block
# (tunehive-soak). The third argument, or TUNEHIVE_SOAK_SEEDS, sets how many scenarios run;
# they run in four processes at once (the checks of the saved state mostly wait for the
# plug-in's message thread). A failure prints the command that replays its seed.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

soak="$(dirname "$host")/tunehive-soak"
seeds="${3:-${TUNEHIVE_SOAK_SEEDS:-200}}"
first="${TUNEHIVE_SOAK_FIRST_SEED:-1}"
shards=4
per=$(( (seeds + shards - 1) / shards ))

pids=()
for ((i = 0; i < shards; i++)); do
    from=$(( first + i * per ))
    count=$(( seeds - i * per < per ? seeds - i * per : per ))
    [ "$count" -gt 0 ] || continue
    "$soak" --seeds "$count" --first-seed "$from" "$plugin" >"$scratch/shard$i" 2>/dev/null &
    pids+=("$!")
done

status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
cat "$scratch"/shard*

check "$seeds soak scenarios from seed $first keep every invariant" test "$status" -eq 0

finish
