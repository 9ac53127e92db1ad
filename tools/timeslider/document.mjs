// The document under test: read from a file, or made by tilekml itself
// against the check's server; and what its tile addresses say.

import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const HREF = /<href>\s*([^<]*?)\s*<\/href>/g;
const TILE = /\/xyz\/([A-Za-z0-9_]+)\/\d+\/\d+\/\d+\.(?:png|jpg)$/;

// The arguments tilekml gets when none are given: the historical layers of
// the issue beside one timeless layer, around the centre of Tokyo.
export const DEFAULT_TOOL_ARGS = ["--layer", "ort_USA10,gazo1,std", "--zoom", "14", "35.675", "139.75"];

function unescapeXml(text) {
  return text
    .replaceAll("&lt;", "<")
    .replaceAll("&gt;", ">")
    .replaceAll("&quot;", '"')
    .replaceAll("&apos;", "'")
    .replaceAll("&amp;", "&");
}

// What the document's tile addresses say: the layer ids in order of first
// use, and the port of the loopback server they name (undefined when every
// address is relative to the document). Throws when an address names any
// other host, or two ports: the check serves tiles on 127.0.0.1 only.
export function tileAddresses(text) {
  const layers = [];
  let port;
  for (const [, raw] of text.matchAll(HREF)) {
    const href = unescapeXml(raw);
    const absolute = /^[a-z][a-z0-9+.-]*:/i.test(href);
    const url = new URL(href, "http://relative.invalid/");
    if (absolute) {
      if (url.protocol !== "http:" || url.hostname !== "127.0.0.1") {
        throw new Error(`a tile address is not on http://127.0.0.1: ${href}`);
      }
      const urlPort = Number(url.port || 80);
      if (port !== undefined && port !== urlPort) {
        throw new Error(`tile addresses name two ports, ${port} and ${urlPort}`);
      }
      port = urlPort;
    }
    const tile = TILE.exec(url.pathname);
    if (tile && !layers.includes(tile[1])) {
      layers.push(tile[1]);
    }
  }
  return { layers, port };
}

export function readDocument(path) {
  if (path.toLowerCase().endsWith(".kmz")) {
    throw new Error(`${path}: give the KML document (doc.kml inside the KMZ), not the KMZ`);
  }
  return readFileSync(path, "utf8");
}

// Runs tilekml with toolArgs (without the output name) and the tile server
// set to origin; returns the document's text.
export function makeDocument(toolPath, toolArgs, origin) {
  const dir = mkdtempSync(join(tmpdir(), "tilekml-timeslider-doc-"));
  try {
    const run = spawnSync(toolPath, ["-q", ...toolArgs, join(dir, "doc")], {
      env: { ...process.env, TILEKML_TILE_SERVER: origin, XDG_CONFIG_HOME: dir },
      stdio: ["ignore", "pipe", "pipe"],
      encoding: "utf8",
    });
    if (run.error) {
      throw new Error(`${toolPath}: ${run.error.message}`);
    }
    if (run.status !== 0) {
      throw new Error(`${toolPath} ${toolArgs.join(" ")} ended with ${run.status}: ${run.stderr.trim()}`);
    }
    return readFileSync(join(dir, "doc.kml"), "utf8");
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
