#!/usr/bin/env bash
# Renders a chart of vecsum-report compare in headless Chromium and checks the
# drawing: the page parses the SVG strictly, puts it into the document and
# measures its panels, the line at 1, the ratios and their intervals, and
# draws it as an image onto a canvas to find each style's colour inside each
# plot area. Exit status 77 (skipped) when there is no Chromium: set CHROMIUM
# to its path, or put chromium on PATH.
#   compare-chart-in-browser.sh PATH-TO-vecsum-report
set -euo pipefail
report="$1"

# shellcheck source=tests/support/browser.sh
source "$(dirname "$0")/../../support/browser.sh"
"$report" --run 4 --repetitions 100 --save "$work/base.txt" > /dev/null
"$report" --run 4 --repetitions 100 --save "$work/new.txt" > /dev/null
"$report" compare --svg "$work/chart.svg" "$work/base.txt" "$work/new.txt" > "$work/compare.tsv"
chart="$(base64 -w0 "$work/chart.svg")"

cat > "$work/page.html" <<PAGE
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>comparison chart check</title></head>
<body>
<img id="picture" src="data:image/svg+xml;base64,$chart">
<div id="inline"></div>
<pre id="result">the check did not run</pre>
<script>
const chart = "$chart";
window.addEventListener("load", () => {
  const facts = [], failures = [];
  const check = (ok, what) => { if (!ok) failures.push(what); };
  try {
    const bytes = Uint8Array.from(atob(chart), c => c.charCodeAt(0));
    const parsed = new DOMParser().parseFromString(new TextDecoder().decode(bytes), "image/svg+xml");
    check(!parsed.querySelector("parsererror"), "the SVG is well-formed XML");
    const svg = document.importNode(parsed.documentElement, true);
    document.getElementById("inline").appendChild(svg);

    const picture = document.getElementById("picture");
    check(picture.complete && picture.naturalWidth > 0, "the SVG loads as an image");
    const canvas = document.createElement("canvas");
    canvas.width = picture.naturalWidth;
    canvas.height = picture.naturalHeight;
    const context = canvas.getContext("2d");
    context.drawImage(picture, 0, 0);
    facts.push("image " + canvas.width + "x" + canvas.height);

    const inside = (box, area) => box.x >= area.x - 5 && box.y >= area.y - 5 &&
      box.x + box.width <= area.x + area.width + 5 && box.y + box.height <= area.y + area.height + 5;
    const colourOf = element => getComputedStyle(element).stroke.match(/\d+/g).map(Number).slice(0, 3);
    const panels = svg.querySelectorAll("g.panel");
    check(panels.length === 2, "two panels, found " + panels.length);
    for (const panel of panels) {
      const name = panel.dataset.sum;
      const area = panel.querySelector("rect.plot-area").getBBox();
      check(area.width > 100 && area.height > 100, name + ": a plot area");
      const unity = panel.querySelector("line.unity");
      check(unity !== null, name + ": a line at 1");
      if (unity) {
        const box = unity.getBBox();
        check(box.width > 0.95 * area.width && inside(box, area), name + ": the line at 1 spans the plot area");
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
      const pixels = context.getImageData(area.x, area.y, area.width, area.height).data;
      for (const style of ["dynamic vectors", "overloaded ops.", "pure c"]) {
        const point = points.find(p => p.dataset.style === style);
        if (!point) { failures.push(name + ": no point of " + style); continue; }
        const [r, g, b] = colourOf(point);
        let count = 0;
        for (let i = 0; i < pixels.length; i += 4)
          if (Math.abs(pixels[i] - r) < 24 && Math.abs(pixels[i + 1] - g) < 24 && Math.abs(pixels[i + 2] - b) < 24)
            ++count;
        check(count > 30, name + ": pixels of the colour of " + style + " in the plot area, found " + count);
        facts.push(name + ": " + style + ", " + count + " pixels of its colour");
      }
    }
    const texts = [...svg.querySelectorAll("text")];
    const shown = texts.filter(t => t.getComputedTextLength() > 0).map(t => t.textContent);
    check(shown.length === texts.length, "every text is laid out");
    for (const wanted of ["NEW / BASE", "interval", "geometric mean", "addition of 2 vectors",
                          "addition of 10 vectors", "vector size", "dynamic vectors", "overloaded ops.", "pure c"])
      check(shown.some(t => t.includes(wanted)), "a text with " + wanted);
    facts.push(texts.length + " texts");
  } catch (error) {
    failures.push("the check failed: " + error);
  }
  document.getElementById("result").textContent = facts.concat(failures.map(f => "FAILED: " + f))
    .concat([failures.length ? "verdict: failed" : "verdict: ok"]).join("\n");
});
</script>
</body></html>
PAGE

open_page
