#!/usr/bin/env bash
# Checks that the programs given are hardened as Debian builds its packages:
# position-independent, relocations read-only and bound at start, the stack
# protector and the fortified C library calls in use.
# Usage: tools/check_hardening.sh PROGRAM...
set -euo pipefail
status=0
for program in "$@"; do
  fail() { echo "$program: $1" >&2; status=1; }
  readelf -h "$program" | grep -q 'Type:[[:space:]]*DYN' || fail "not position-independent"
  readelf -lW "$program" | grep -q 'GNU_RELRO' || fail "no read-only relocations (relro)"
  readelf -dW "$program" | grep -Eq 'BIND_NOW|FLAGS.*NOW' || fail "relocations not bound at start (now)"
  symbols=$(readelf -sW --dyn-syms "$program")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "no stack protector"
  grep -Eq '__[a-z_]+_chk' <<<"$symbols" || fail "no fortified C library calls"
done
exit $status
