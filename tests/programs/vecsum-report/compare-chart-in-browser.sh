#!/usr/bin/env bash
# Renders charts of vecsum-report compare in headless Chromium and checks
# their drawing (tests/support/chart-in-browser.sh): the panels, the line at 1
# inside the band of the threshold, the ratios and their intervals. Three
# comparisons: runs taken now against other runs of the same build; saved
# runs against a copy whose "pure c" take 3% more cycles, with a threshold of
# 20% whose band is drawn as it is; and against a copy whose
# "overloaded ops." take ten times the cycles, where the axis reaches far and
# the band is drawn at its least height (the saved runs, a fixture of the
# tests, make both charts the same on every machine). Exit status 77 (skipped) when there is no
# Chromium.
#   compare-chart-in-browser.sh PATH-TO-vecsum-report
set -euo pipefail
report="$1"
here="$(dirname "$0")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

checks() { # checks FILE WIDENED: the page's checks; WIDENED: whether the band is widened (null: either)
  echo "const widened = $2;" > "$1"
  cat >> "$1" <<'EOF'
for (const panel of panelsOf("g.panel", 2, "panels")) {
  const name = panel.dataset.sum;
  const area = plotArea(panel, name);
  const one = lineAtOne(panel, name, area);
  // The band of the threshold: around the line at 1, and high enough to be seen.
  const band = panel.querySelector("rect.threshold");
  check(band !== null, name + ": a band of the threshold");
  if (band) {
    const box = band.getBBox();
    check(box.height >= 8 && box.y < one.y && box.y + box.height > one.y && inside(box, area),
          name + ": the band " + box.height.toFixed(1) + " px high around the line at 1");
    check(widened === null || band.dataset.widened === (widened ? "yes" : "no"),
          name + ": band widened " + band.dataset.widened);
    const [r, g, b] = getComputedStyle(band).fill.match(/\d+/g).map(Number);
    const seen = pixelsOf([r, g, b], {x: area.x, y: box.y, width: area.width, height: box.height});
    check(seen > 2 * area.width, name + ": the band is seen, " + seen + " pixels of its colour");
    facts.push(name + ": band " + box.height.toFixed(1) + " px, " + seen + " pixels of its colour");
  }
  const points = [...panel.querySelectorAll("circle.ratio")];
  const intervals = [...panel.querySelectorAll("line.interval")];
  check(points.length === 18, name + ": 18 ratios, found " + points.length);
  check(intervals.length === 18, name + ": 18 intervals, found " + intervals.length);
  const places = new Set(points.map(p => Math.round(p.cx.baseVal.value)));
  check(places.size === 18, name + ": every cell at a place of its own, found " + places.size);
  for (const point of points)
    check(inside(point.getBBox(), area), name + ": the ratio of " + point.dataset.style + " at " +
          point.dataset.size + " inside the plot area");
  for (const interval of intervals) {
    const box = interval.getBBox();
    check(inside(box, area), name + ": the interval of " + interval.dataset.style + " at " +
          interval.dataset.size + " inside the plot area");
    const point = points.find(p => p.dataset.style === interval.dataset.style && p.dataset.size === interval.dataset.size);
    check(point && Math.abs(point.cx.baseVal.value - box.x) < 1.5 &&
          point.cy.baseVal.value >= box.y - 1 && point.cy.baseVal.value <= box.y + box.height + 1,
          name + ": the ratio of " + interval.dataset.style + " at " + interval.dataset.size + " lies on its interval");
  }
  for (const style of ["dynamic vectors", "overloaded ops.", "pure c"]) {
    const point = points.find(p => p.dataset.style === style);
    if (!point) { check(false, name + ": no point of " + style); continue; }
    const count = pixelsOf(colourOf(point), area);
    check(count > 30, name + ": pixels of the colour of " + style + " in the plot area, found " + count);
    facts.push(name + ": " + style + ", " + count + " pixels of its colour");
  }
}
for (const wanted of ["NEW / BASE", "interval", "geometric mean", "addition of 2 vectors", "grey band",
                      "addition of 10 vectors", "vector size", "dynamic vectors", "overloaded ops.", "pure c"])
  check(shown.some(t => t.includes(wanted)), "a text with " + wanted);
check(widened === null || shown.some(t => t.includes("px high to be seen")) === widened,
      "the subtitle tells whether the band is widened");
EOF
}

"$report" --run 4 --repetitions 100 --save "$scratch/base.txt" > /dev/null
"$report" --run 4 --repetitions 100 --save "$scratch/new.txt" > /dev/null
"$report" compare --threshold 10 --svg "$scratch/near.svg" "$scratch/base.txt" "$scratch/new.txt" > /dev/null
checks "$scratch/near.js" null
bash "$here/../../support/chart-in-browser.sh" "$scratch/near.svg" 5 "$scratch/near.js"

# The saved runs with the cycles of STYLE times FACTOR, whole numbers as saved.
saved="$here/styles-apart-runs.txt"
slower() { # slower STYLE FACTOR OUTPUT
  awk -F'\t' -v style="$1" -v factor="$2" 'BEGIN { OFS = "\t" }
    NF == 6 && $3 == style { $5 = sprintf("%.0f", $5 * factor) } { print }' "$saved" > "$3"
}
slower "pure c" 1.03 "$scratch/close.txt"
"$report" compare --threshold 20 --svg "$scratch/close.svg" "$saved" "$scratch/close.txt" > /dev/null
checks "$scratch/close.js" false
bash "$here/../../support/chart-in-browser.sh" "$scratch/close.svg" 5 "$scratch/close.js"

slower "overloaded ops." 10 "$scratch/slow.txt"
"$report" compare --svg "$scratch/far.svg" "$saved" "$scratch/slow.txt" > /dev/null
checks "$scratch/far.js" true
bash "$here/../../support/chart-in-browser.sh" "$scratch/far.svg" 5 "$scratch/far.js"
