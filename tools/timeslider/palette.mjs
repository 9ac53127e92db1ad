// The colour each layer's tiles are drawn in, so that a rendered picture
// tells which layer a viewer drew. The colours are far apart in RGB and far
// from the globe's grey and the black of space, so that JPEG's small colour
// shifts never move a pixel to another layer.

export const BACKGROUND = { name: "background", rgb: [128, 128, 128] };

const NAMED = new Map([
  ["gazo1", [255, 0, 0]], // red
  ["ort_USA10", [0, 0, 255]], // blue
  ["std", [0, 255, 0]], // green
]);

// Handed out in this order to the other layers a document names.
const SPARE = [
  [255, 255, 0], // yellow
  [255, 0, 255], // magenta
  [0, 255, 255], // cyan
  [255, 255, 255], // white
  [255, 128, 0], // orange
  [128, 0, 255], // violet
  [0, 128, 64], // dark green
  [128, 64, 0], // brown
];

const COLOUR_NAMES = new Map(
  [
    [[255, 0, 0], "red"],
    [[0, 0, 255], "blue"],
    [[0, 255, 0], "green"],
    [[255, 255, 0], "yellow"],
    [[255, 0, 255], "magenta"],
    [[0, 255, 255], "cyan"],
    [[255, 255, 255], "white"],
    [[255, 128, 0], "orange"],
    [[128, 0, 255], "violet"],
    [[0, 128, 64], "dark green"],
    [[128, 64, 0], "brown"],
  ].map(([rgb, name]) => [rgb.join(","), name]),
);

export function colourName(rgb) {
  return COLOUR_NAMES.get(rgb.join(",")) ?? `rgb(${rgb.join(",")})`;
}

// Layer id -> [r, g, b] for every layer id given, or an Error when there are
// more layers than colours that can be told apart.
export function paletteFor(layerIds) {
  const palette = new Map();
  const spare = [...SPARE];
  for (const id of layerIds) {
    if (NAMED.has(id)) {
      palette.set(id, NAMED.get(id));
    }
  }
  for (const id of layerIds) {
    if (palette.has(id)) {
      continue;
    }
    if (spare.length === 0) {
      throw new Error(`more than ${NAMED.size + SPARE.length} layers: too many to tell apart by colour`);
    }
    palette.set(id, spare.shift());
  }
  return palette;
}
