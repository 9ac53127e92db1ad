// A static file server on the loopback address for the check: Cesium's
// build, the test page, the document under test, and tiles it draws itself
// under /xyz/{layer}/{z}/{x}/{y}.{png|jpg} (the path form of GSI's tiles), one
// solid colour per layer.

import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, sep } from "node:path";
import jpeg from "jpeg-js";
import { PNG } from "pngjs";

const TILE_SIZE = 256;
const TILE_PATH = /^\/xyz\/([A-Za-z0-9_]+)\/(\d{1,2})\/(\d{1,9})\/(\d{1,9})\.(png|jpg)$/;

const TYPES = {
  ".css": "text/css",
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".json": "application/json",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".svg": "image/svg+xml",
  ".wasm": "application/wasm",
  ".kml": "application/vnd.google-earth.kml+xml",
};

function solidTile(rgb, ext) {
  const pixels = Buffer.alloc(TILE_SIZE * TILE_SIZE * 4);
  for (let i = 0; i < pixels.length; i += 4) {
    pixels[i] = rgb[0];
    pixels[i + 1] = rgb[1];
    pixels[i + 2] = rgb[2];
    pixels[i + 3] = 255;
  }
  if (ext === "jpg") {
    return jpeg.encode({ data: pixels, width: TILE_SIZE, height: TILE_SIZE }, 95).data;
  }
  const png = new PNG({ width: TILE_SIZE, height: TILE_SIZE });
  pixels.copy(png.data);
  return PNG.sync.write(png);
}

// A file below root, or null for a path that leaves it.
function below(root, urlPath) {
  const path = normalize(join(root, decodeURIComponent(urlPath)));
  return path.startsWith(root + sep) ? path : null;
}

// Starts the server. mounts maps a URL prefix ("/cesium/") to a directory.
// content.documentText is served at /doc.kml and content.palette maps layer
// ids to colours; both are read at each request, so a document made after
// the server has its port can be set then. port 0 takes any free port.
// Resolves to { port, tileRequests, close }, where tileRequests counts the
// tiles served per layer.
export function startServer({ mounts, content, port = 0 }) {
  const tiles = new Map();
  const tileRequests = new Map();

  async function answer(request, response) {
    const urlPath = new URL(request.url, "http://127.0.0.1").pathname;
    const tile = TILE_PATH.exec(urlPath);
    if (tile) {
      const [, layer, , , , ext] = tile;
      const rgb = content.palette?.get(layer);
      if (!rgb) {
        response.writeHead(404).end();
        return;
      }
      const key = `${layer}.${ext}`;
      if (!tiles.has(key)) {
        tiles.set(key, solidTile(rgb, ext));
      }
      tileRequests.set(layer, (tileRequests.get(layer) ?? 0) + 1);
      response.writeHead(200, { "Content-Type": TYPES[`.${ext}`] }).end(tiles.get(key));
      return;
    }
    if (urlPath === "/doc.kml" && content.documentText !== undefined) {
      response.writeHead(200, { "Content-Type": TYPES[".kml"] }).end(content.documentText);
      return;
    }
    for (const [prefix, root] of mounts) {
      if (!urlPath.startsWith(prefix)) {
        continue;
      }
      const path = below(root, urlPath.slice(prefix.length) || "index.html");
      if (path) {
        try {
          const body = await readFile(path);
          const type = TYPES[extname(path)] ?? "application/octet-stream";
          response.writeHead(200, { "Content-Type": type }).end(body);
          return;
        } catch {
          // Not there: answered below.
        }
      }
    }
    response.writeHead(404).end();
  }

  const server = createServer((request, response) => {
    answer(request, response).catch(() => {
      if (!response.headersSent) {
        response.writeHead(500);
      }
      response.end();
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => {
      server.off("error", reject);
      resolve({
        port: server.address().port,
        tileRequests,
        close: () =>
          new Promise((done) => {
            server.closeAllConnections();
            server.close(() => done());
          }),
      });
    });
  });
}
