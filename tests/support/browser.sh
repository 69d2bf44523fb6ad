# What the chart tests share, sourced by them: finding Chromium (exit status
# 77, skipped, where there is none: set CHROMIUM to its path, or put chromium
# on PATH), a scratch folder in $work, and open_page, which loads
# $work/page.html headless and passes when the page's <pre id="result"> ends
# in "verdict: ok".
browser="${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}"
if [ -z "$browser" ] || [ ! -x "$browser" ]; then
  echo "skipped: no Chromium (set CHROMIUM or put chromium on PATH)"
  exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

open_page() {
  local sandbox=() status=0 result
  # Chromium does not start as root without this, which turns its own
  # protection off; users who are not root keep it.
  if [ "$(id -u)" = 0 ]; then
    sandbox=(--no-sandbox)
  fi
  timeout 90 "$browser" --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    "${sandbox[@]}" --user-data-dir="$work/profile" \
    --dump-dom "file://$work/page.html" > "$work/dom.html" 2> "$work/browser.log" || status=$?
  result="$(sed -n '/<pre id="result">/,/<\/pre>/p' "$work/dom.html")"
  echo "$result"
  if [ "$status" -ne 0 ] || ! grep -q '^verdict: ok' <<< "$result"; then
    echo "the chart did not pass in $browser (exit status $status):"
    tail -20 "$work/browser.log"
    exit 1
  fi
}
