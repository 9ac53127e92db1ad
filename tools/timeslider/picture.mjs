// Tells which layers a rendered picture shows by the colours its pixels have.

import { PNG } from "pngjs";
import { BACKGROUND } from "./palette.mjs";

// A pixel further than this from every known colour is counted as "other"
// (a blend at an edge, or something no layer drew). The known colours are
// more than twice this apart, so a pixel is never near two of them.
const NEAR = 48;

function distance(a, b) {
  return Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Shares (0..1) of the picture's pixels per layer id, plus "background" and
// "other". pngBytes is a PNG image; palette maps layer ids to [r, g, b].
export function colourShares(pngBytes, palette) {
  const image = PNG.sync.read(pngBytes);
  const known = [...palette.entries(), [BACKGROUND.name, BACKGROUND.rgb]];
  const counts = new Map([...known.map(([name]) => [name, 0]), ["other", 0]]);
  const pixels = image.width * image.height;
  for (let i = 0; i < pixels; i += 1) {
    const rgb = [image.data[4 * i], image.data[4 * i + 1], image.data[4 * i + 2]];
    const match = known.find(([, colour]) => distance(rgb, colour) <= NEAR);
    const name = match ? match[0] : "other";
    counts.set(name, counts.get(name) + 1);
  }
  return new Map([...counts].map(([name, count]) => [name, pixels ? count / pixels : 0]));
}
