#!/usr/bin/env bash
# Checks the geometry of an SVG chart in headless Chromium: the page parses the
# SVG strictly, puts it into the document (where the checks measure its
# elements) and draws it as an image onto a canvas (where they count the
# pixels of a colour). Exit status 77 (skipped) when there is no Chromium.
#   chart-in-browser.sh CHART.svg TOLERANCE CHECKS.js
# TOLERANCE: by how many pixels a box may stand out of the plot area and still
# be inside it. CHECKS.js runs in the page with these in scope:
#   svg                 the chart, in the document
#   check(ok, what)     a failure named `what` unless ok
#   facts               an array of lines to print
#   inside(box, area)   whether the box lies in the area, within TOLERANCE
#   colourOf(element)   the [r, g, b] of an element's stroke
#   pixelsOf(rgb, area) how many pixels of about that colour the area holds
#   shown               the texts that are laid out
#   panelsOf(selector, count, what)
#                       the panels `selector` selects, checked to be `count`
#   plotArea(panel, name)
#                       the box of the panel's plot area, checked to be one
#   lineAtOne(panel, name, area)
#                       the box of the panel's line at 1 (the area where there
#                       is none), checked to span the plot area
set -euo pipefail
chart="$1"
tolerance="$2"
checks="$3"

# shellcheck source=tests/support/browser.sh
source "$(dirname "$0")/browser.sh"
encoded="$(base64 -w0 "$chart")"

cat > "$work/page.html" <<PAGE
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>chart check</title></head>
<body>
<img id="picture" src="data:image/svg+xml;base64,$encoded">
<div id="inline"></div>
<pre id="result">the check did not run</pre>
<script>
const chart = "$encoded";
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

    const slack = $tolerance;
    const inside = (box, area) => box.x >= area.x - slack && box.y >= area.y - slack &&
      box.x + box.width <= area.x + area.width + slack && box.y + box.height <= area.y + area.height + slack;
    const colourOf = element => getComputedStyle(element).stroke.match(/\d+/g).map(Number).slice(0, 3);
    const pixelsOf = ([r, g, b], area) => {
      const pixels = context.getImageData(area.x, area.y, area.width, area.height).data;
      let count = 0;
      for (let i = 0; i < pixels.length; i += 4)
        if (Math.abs(pixels[i] - r) < 24 && Math.abs(pixels[i + 1] - g) < 24 && Math.abs(pixels[i + 2] - b) < 24)
          ++count;
      return count;
    };
    const panelsOf = (selector, count, what) => {
      const panels = [...svg.querySelectorAll(selector)];
      check(panels.length === count, count + " " + what + ", found " + panels.length);
      return panels;
    };
    const plotArea = (panel, name) => {
      const area = panel.querySelector("rect.plot-area").getBBox();
      check(area.width > 100 && area.height > 100, name + ": a plot area");
      return area;
    };
    const lineAtOne = (panel, name, area) => {
      const unity = panel.querySelector("line.unity");
      check(unity !== null, name + ": a line at 1");
      const one = unity ? unity.getBBox() : area;
      check(one.width > 0.95 * area.width && inside(one, area), name + ": the line at 1 spans the plot area");
      return one;
    };
    const texts = [...svg.querySelectorAll("text")];
    const shown = texts.filter(t => t.getComputedTextLength() > 0).map(t => t.textContent);
    check(shown.length === texts.length, "every text is laid out");
    facts.push(texts.length + " texts");

$(cat "$checks")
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
