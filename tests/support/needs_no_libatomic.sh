#!/bin/sh
# needs_no_libatomic.sh FILE: FILE is a shared object that calls no libatomic function and
# does not name the library. Fails whenever the file cannot be read as a shared object: a
# check whose tools cannot read the file proves nothing.
set -u
file="${1:?usage: $0 SHARED_OBJECT}"

header="$(readelf -h "$file")" || { echo "readelf cannot read $file"; exit 1; }
printf '%s\n' "$header" | grep -Eq '^ *Type: *DYN ' || { echo "$file is not a shared object"; exit 1; }
undefined="$(nm -D --undefined-only "$file")" || { echo "nm cannot read the dynamic symbols of $file"; exit 1; }
dynamic="$(readelf -d "$file")" || { echo "readelf cannot read the dynamic section of $file"; exit 1; }
printf '%s\n' "$dynamic" | grep -q 'There is no dynamic section' && { echo "$file has no dynamic section"; exit 1; }

status=0
if printf '%s\n' "$undefined" | grep '__atomic_'; then
    echo "$file calls libatomic's functions (above)"
    status=1
fi
if printf '%s\n' "$dynamic" | grep 'NEEDED.*libatomic'; then
    echo "$file names libatomic"
    status=1
fi
[ $status -ne 0 ] || echo "$file needs no libatomic"
exit $status
