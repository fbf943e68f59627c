#!/bin/sh
# The shared library exports exactly the expected names: $1 the library,
# then the names.
lib=$1; shift
got=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TWDBR]$/ {print $3}' | sort)
want=$(printf '%s\n' "$@" | sort)
[ "$got" = "$want" ] && exit 0
echo "exported: $got"; echo "expected: $want"; exit 1
