#!/usr/bin/env bash
# Renders a chart of vecsum-report in headless Chromium and checks the drawing:
# the page parses the SVG strictly, puts it into the document and measures its
# panels, median lines and bands, and draws it as an image onto a canvas to
# find each style's colour inside each plot area. Exit status 77 (skipped) when
# there is no Chromium: set CHROMIUM to its path, or put chromium on PATH.
#   chart-in-browser.sh PATH-TO-vecsum-report
set -euo pipefail
report="$1"

# shellcheck source=tests/support/browser.sh
source "$(dirname "$0")/../../support/browser.sh"
# Saved runs whose styles lie apart in both panels: with readings taken now,
# two styles may cost the same and their lines cover each other. (A fixture of
# its own: docs/vecsum-runs.txt is measured again by tools/regenerate-samples.)
"$report" "$(dirname "$0")/styles-apart-runs.txt" --svg "$work/chart.svg" > "$work/report.tsv"
chart="$(base64 -w0 "$work/chart.svg")"

cat > "$work/page.html" <<EOF
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>chart check</title></head>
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

    const inside = (box, area) => box.x >= area.x - 1 && box.y >= area.y - 1 &&
      box.x + box.width <= area.x + area.width + 1 && box.y + box.height <= area.y + area.height + 1;
    const colourOf = element => {
      const c = getComputedStyle(element).stroke.match(/\d+/g).map(Number);
      return c.slice(0, 3);
    };
    const panels = svg.querySelectorAll("g.panel");
    check(panels.length === 2, "two panels, found " + panels.length);
    for (const panel of panels) {
      const name = panel.dataset.sum;
      const area = panel.querySelector("rect.plot-area").getBBox();
      check(area.width > 100 && area.height > 100, name + ": a plot area");
      const medians = panel.querySelectorAll("polyline.median");
      const bands = panel.querySelectorAll("path.band");
      check(medians.length === 3, name + ": three median lines, found " + medians.length);
      check(bands.length === 3, name + ": three bands, found " + bands.length);
      for (const band of bands) {
        const box = band.getBBox();
        check(box.width > 0.8 * area.width && inside(box, area),
              name + ": the band of " + band.dataset.style + " spans the sizes inside the plot area");
      }
      const pixels = context.getImageData(area.x, area.y, area.width, area.height).data;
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
        const [r, g, b] = colourOf(median);
        let count = 0;
        for (let i = 0; i < pixels.length; i += 4)
          if (Math.abs(pixels[i] - r) < 24 && Math.abs(pixels[i + 1] - g) < 24 && Math.abs(pixels[i + 2] - b) < 24)
            ++count;
        check(count > 50, name + ": pixels of the colour of " + style + " in the plot area, found " + count);
        facts.push(name + ": " + style + " line " + Math.round(box.width) + "x" + Math.round(box.height) +
                   ", " + count + " pixels of its colour");
      }
    }
    const texts = [...svg.querySelectorAll("text")];
    const shown = texts.filter(t => t.getComputedTextLength() > 0).map(t => t.textContent);
    check(shown.length === texts.length, "every text is laid out");
    for (const wanted of ["CPU cycles per element", "addition of 2 vectors", "addition of 10 vectors",
                          "vector size", "dynamic vectors", "overloaded ops.", "pure c", "median of 5 runs"])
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
EOF

open_page
