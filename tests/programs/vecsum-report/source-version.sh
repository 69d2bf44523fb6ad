#!/usr/bin/env bash
# The source version that the build gives vecsum-report (SourceVersion.cmake):
# git describe of a checkout, "unknown" for a folder that is no checkout of
# its own (even inside another one) or without git, and the header left
# untouched when the version has not changed.
#
#   source-version.sh PATH-TO-SourceVersion.cmake SOURCE-DIR GIT
set -euo pipefail
script="$1" source="$2" git="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "source-version: $*" >&2
  exit 1
}

version() { # SOURCE-DIR GIT OUTPUT
  cmake -DSOURCE_DIR="$1" -DGIT="$2" -DOUTPUT="$3" -P "$script"
  sed -n 's/^#define VECSUM_SOURCE "\(.*\)"$/\1/p' "$3"
}

expected="$("$git" -C "$source" describe --always --dirty)"
[ "$(version "$source" "$git" "$work/a.h")" = "$expected" ] ||
  fail "the checkout gives $(cat "$work/a.h"), not $expected"

# A folder that is no checkout, and an unpacked source inside a checkout of
# something else.
mkdir -p "$work/plain" "$work/outer/unpacked"
[ "$(version "$work/plain" "$git" "$work/b.h")" = unknown ] || fail "no checkout: $(cat "$work/b.h")"
"$git" -C "$work/outer" init -q
"$git" -C "$work/outer" -c user.name=t -c user.email=t@t commit -q --allow-empty -m outer
[ "$(version "$work/outer" "$git" "$work/c.h")" != unknown ] || fail "the outer checkout is one"
[ "$(version "$work/outer/unpacked" "$git" "$work/c.h")" = unknown ] ||
  fail "a folder inside another checkout: $(cat "$work/c.h")"
# No git at all.
[ "$(version "$source" "" "$work/d.h")" = unknown ] || fail "without git: $(cat "$work/d.h")"

# Unchanged: not written again (its time stays).
touch -d '2001-01-01 00:00:00' "$work/a.h"
version "$source" "$git" "$work/a.h" > /dev/null
[ "$(stat -c %Y "$work/a.h")" = "$(date -d '2001-01-01 00:00:00' +%s)" ] ||
  fail "an unchanged version was written again"
echo "source-version: ok"
