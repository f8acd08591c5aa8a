# Seeded host sessions against the plug-in file, the invariants checked after every block
# (tunehive-soak). The third argument, or TUNEHIVE_SOAK_SEEDS, sets how many scenarios run;
# a failure prints the command that replays its seed.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

soak="$(dirname "$host")/tunehive-soak"
seeds="${3:-${TUNEHIVE_SOAK_SEEDS:-200}}"
first="${TUNEHIVE_SOAK_FIRST_SEED:-1}"

check "$seeds soak scenarios from seed $first keep every invariant" \
    "$soak" --seeds "$seeds" --first-seed "$first" "$plugin"

finish
