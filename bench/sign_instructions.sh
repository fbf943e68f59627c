#!/bin/bash
# The instructions one ordinary signing costs, under callgrind: the sample
# CT-e signed in place through fncAssinarXML_ by the C host, a run of N+1
# files less a run of one, over N (what the first call sets up once is left
# out). Alternate two trees, three times each, and compare the medians.
#
# usage: bench/sign_instructions.sh BUILD_DIR STORE [N]
#   BUILD_DIR  a build whose bin/ holds libpolvenir.so and polvenir_sign_host
#   STORE      a certificate store (CTE_CERT_STORE) whose first certificate signs
set -euo pipefail
build=$(cd "$1" && pwd); store=$(cd "$2" && pwd); n=${3:-20}
sample="$(cd "$(dirname "$0")/.." && pwd)/tests/signing/fixtures/cte.xml"
d=$(mktemp -d); trap 'rm -rf "$d"' EXIT
cp "$build/bin/polvenir_sign_host" "$d/"; printf '0\r\n' > "$d/DefCertificado.res"
export CTE_CERT_STORE=$store QT_QPA_PLATFORM=offscreen
collected() {  # files
  local files=()
  for i in $(seq 1 "$1"); do cp "$sample" "$d/f$i.xml"; files+=("$d/f$i.xml"); done
  valgrind --tool=callgrind --toggle-collect='fncAssinarXML_*' --callgrind-out-file="$d/cg.out" \
    "$d/polvenir_sign_host" "$build/bin/libpolvenir.so" "${files[@]}" >"$d/out" 2>"$d/err"
  if [ "$(grep -c 'ret=0' "$d/out")" -ne "$1" ]; then echo "a signing failed:" >&2; cat "$d/out" >&2; exit 1; fi
  grep -o 'Collected : [0-9]*' "$d/err" | grep -o '[0-9]*$'
}
one=$(collected 1); many=$(collected $((n + 1)))
echo "one signing: $one; $((n + 1)) signings: $many; each after the first: $(((many - one) / n))"
