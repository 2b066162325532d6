#!/usr/bin/env bash
# The manual page as man shows it: it renders without a warning, and every long option the
# program's --help names starts an entry of its own under OPTIONS (a tag line at the entries'
# indent, alone or after its short form, as in "-j, --jobs n").
#   manual_page_test.sh <program> <manual page>
set -euo pipefail
program="$1"
page="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL $*" >&2
  exit 1
}

# groff as man runs it for a terminal, without the terminal's bold and underline.
LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -P-cbou "$page" >"$scratch/page.txt" 2>"$scratch/warnings.txt" ||
  { cat "$scratch/warnings.txt" >&2; fail "groff could not render $page"; }
[ ! -s "$scratch/warnings.txt" ] || { cat "$scratch/warnings.txt" >&2; fail "groff warns about $page"; }
sed -n '/^OPTIONS$/,/^[A-Z]/p' "$scratch/page.txt" >"$scratch/options.txt"
[ -s "$scratch/options.txt" ] || fail "$page has no OPTIONS section"

env QT_QPA_PLATFORM=offscreen "$program" --help >"$scratch/help.txt" 2>/dev/null || fail "$program --help failed"
mapfile -t options < <(grep -o -- '--[a-z][a-z0-9-]*' "$scratch/help.txt" | sort -u)
[ ${#options[@]} -ge 2 ] || fail "$program --help names no long options"

missing=0
for option in "${options[@]}"; do
  if ! grep -Eq -- "^       (-[A-Za-z], )?$option( |,|$)" "$scratch/options.txt"; then
    echo "FAIL $option has no entry of its own under OPTIONS" >&2
    missing=1
  fi
done
[ "$missing" -eq 0 ] || { cat "$scratch/options.txt" >&2; exit 1; }
echo "ok   ${#options[@]} long options, each with its own entry: ${options[*]}"
