#!/usr/bin/env bash
# Renders charts of vecsum-report in headless Chromium and checks their
# drawing (tests/support/chart-in-browser.sh): the cycles panels with their
# median lines and bands, and the panels of the ratios to "pure c" with their
# line at 1, points and intervals. Saved runs whose styles lie apart draw the
# first chart (with readings taken now two styles may cost the same and their
# lines cover each other; a fixture of its own, since docs/vecsum-runs.txt is
# measured again by tools/regenerate-samples); six runs taken now draw the
# second, with intervals.
# Exit status 77 (skipped) when there is no Chromium.
#   chart-in-browser.sh PATH-TO-vecsum-report
set -euo pipefail
report="$1"
here="$(dirname "$0")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

checks() { # checks FILE INTERVALS COLOURS: the page's checks, with or without intervals and colours
  cat > "$1" <<EOF
const intervals = $2, colours = $3;
EOF
  cat >> "$1" <<'EOF'
for (const panel of panelsOf("g.panel", 2, "panels of cycles")) {
  const name = panel.dataset.sum;
  const area = plotArea(panel, name);
  const medians = panel.querySelectorAll("polyline.median");
  const bands = panel.querySelectorAll("path.band");
  check(medians.length === 3, name + ": three median lines, found " + medians.length);
  check(bands.length === 3, name + ": three bands, found " + bands.length);
  for (const band of bands) {
    const box = band.getBBox();
    check(box.width > 0.8 * area.width && inside(box, area),
          name + ": the band of " + band.dataset.style + " spans the sizes inside the plot area");
  }
  for (const median of medians) {
    const style = median.dataset.style;
    const box = median.getBBox();
    check(median.points.numberOfItems === 6, name + ": 6 points of " + style);
    for (let i = 1; i < median.points.numberOfItems; ++i)
      check(median.points.getItem(i).x - median.points.getItem(i - 1).x > 20,
            name + ": size " + i + " of " + style + " stands apart from the one before");
    check(median.getTotalLength() > 0.8 * area.width, name + ": the line of " + style + " has a length");
    check(box.width > 0.8 * area.width && inside(box, area),
          name + ": the line of " + style + " spans the sizes inside the plot area");
    if (colours) {
      const count = pixelsOf(colourOf(median), area);
      check(count > 50, name + ": pixels of the colour of " + style + " in the plot area, found " + count);
      facts.push(name + ": " + style + " line " + Math.round(box.width) + "x" + Math.round(box.height) +
                 ", " + count + " pixels of its colour");
    }
  }
}

// The cost of abstraction: a ratio per panel, a point per sum and size.
const costs = [...svg.querySelectorAll("g.cost-panel")];
check(costs.map(c => c.dataset.ratio).join(", ") === "dynamic vectors / pure c, overloaded ops. / pure c",
      "the panels of the two ratios to pure c, found " + costs.map(c => c.dataset.ratio).join(", "));
for (const panel of costs) {
  const name = panel.dataset.ratio;
  const area = plotArea(panel, name);
  const one = lineAtOne(panel, name, area);
  const points = [...panel.querySelectorAll("circle.cost")];
  check(points.length === 12, name + ": 12 ratios, found " + points.length);
  check(new Set(points.map(p => Math.round(p.cx.baseVal.value))).size === 12,
        name + ": every sum and size at a place of its own");
  for (const sum of ["2 vectors", "10 vectors"]) {
    const xs = points.filter(p => p.dataset.sum === sum).map(p => p.cx.baseVal.value);
    check(xs.length === 6 && xs.every((x, i) => i === 0 || x - xs[i - 1] > 20),
          name + ": the six sizes of " + sum + " in their order and apart");
  }
  for (const point of points) {
    const what = name + ", " + point.dataset.sum + ", size " + point.dataset.size;
    check(inside(point.getBBox(), area), what + ": inside the plot area");
    // Above the line at 1 exactly when the ratio is above 1: the axis is the ratio's.
    const value = parseFloat(point.querySelector("title").textContent.split(": ")[1]);
    const cy = point.cy.baseVal.value;
    check(Math.abs(value - 1) < 0.002 || (value > 1) === (cy < one.y), what + ": " + value + " on the right side of 1");
  }
  // On a logarithmic axis a ratio and its inverse lie as far from 1.
  const ticks = [...panel.querySelectorAll("text")].filter(t => t.getAttribute("text-anchor") === "end")
    .map(t => [parseFloat(t.textContent), parseFloat(t.getAttribute("y"))]);
  check(ticks.length >= 3, name + ": at least three ticks, found " + ticks.length);
  const [a, b] = [ticks[0], ticks[ticks.length - 1]];
  const perDecade = (a[1] - b[1]) / Math.log10(b[0] / a[0]);
  for (const [value, y] of ticks)
    check(Math.abs((a[1] - y) - perDecade * Math.log10(value / a[0])) < 2, name + ": the tick " + value + " on a logarithmic axis");
  const bars = [...panel.querySelectorAll("line.cost-interval")];
  if (intervals) {
    check(bars.length === 12, name + ": 12 intervals, found " + bars.length);
    for (const bar of bars) {
      const box = bar.getBBox();
      const point = points.find(p => p.dataset.sum === bar.dataset.sum && p.dataset.size === bar.dataset.size);
      check(point && Math.abs(point.cx.baseVal.value - box.x) < 1.5 &&
            point.cy.baseVal.value >= box.y - 1 && point.cy.baseVal.value <= box.y + box.height + 1,
            name + ": the ratio of " + bar.dataset.sum + " at " + bar.dataset.size + " lies on its interval");
      check(inside(box, area), name + ": the interval of " + bar.dataset.sum + " at " + bar.dataset.size + " inside the plot area");
    }
  } else {
    check(bars.length === 0, name + ": no intervals from too few runs, found " + bars.length);
  }
  if (colours && points.length) {
    const count = pixelsOf(colourOf(points[0]), area);
    check(count > 50, name + ": pixels of its colour in the plot area, found " + count);
    facts.push(name + ": " + count + " pixels of its colour");
  }
}
const wanted = ["What abstraction costs", "CPU cycles per element", "addition of 2 vectors", "addition of 10 vectors",
                "vector size", "dynamic vectors", "overloaded ops.", "pure c", "2 vectors", "10 vectors",
                "over all 12 cells", intervals ? "interval of the runs' own ratios" : "no 95% intervals"];
for (const text of wanted)
  check(shown.some(t => t.includes(text)), "a text with " + text);
EOF
}

"$report" "$here/styles-apart-runs.txt" --svg "$scratch/saved.svg" > /dev/null
checks "$scratch/saved.js" false true
bash "$here/../../support/chart-in-browser.sh" "$scratch/saved.svg" 1 "$scratch/saved.js"

"$report" --run 6 --repetitions 1000 --svg "$scratch/taken.svg" > /dev/null
checks "$scratch/taken.js" true false
bash "$here/../../support/chart-in-browser.sh" "$scratch/taken.svg" 1 "$scratch/taken.js"
