// Checks that a real KML client honours the periods of a tilekml document of
// GSI's historical photos: CesiumJS in headless Chromium loads the document
// against a loopback server whose tiles are one colour per layer, its clock
// is set inside each series' period, and the rendered picture must show that
// series' colour alone.
//
//   node check.mjs [DOC.kml]                  a document (default: fixture.kml)
//   node check.mjs --tool TILEKML [-- ARGS]   a document tilekml makes now
//
// Absolute tile addresses in DOC.kml must be on http://127.0.0.1:PORT; the
// server then listens on that port. Prints PASS or FAIL per case; exits 1 when
// any case failed, 2 when the check could not run.

import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { findChromium, openPage } from "./browser.mjs";
import { DEFAULT_TOOL_ARGS, makeDocument, readDocument, tileAddresses } from "./document.mjs";
import { colourName, paletteFor } from "./palette.mjs";
import { BETWEEN_PERIODS, periodOf } from "./periods.mjs";
import { colourShares } from "./picture.mjs";
import { startServer } from "./server.mjs";

const HERE = dirname(fileURLToPath(import.meta.url));
const VIEWPORT = { width: 400, height: 300 };
// A picture that has not settled by then will not. Software WebGL draws a
// document of some thousand overlays at a frame every few seconds.
const SETTLE_LIMIT_MS = 600_000;
// The shown layer's colour must cover nearly all of the sampled area; the
// rest may be blends at tile edges, never another layer's colour.
const MIN_SHARE = 0.9;

function parseArgs(argv) {
  const options = { document: join(HERE, "fixture.kml") };
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i];
    if (arg === "--tool") {
      options.tool = argv[++i];
      if (!options.tool) {
        throw new Error("--tool needs the path of tilekml");
      }
    } else if (arg === "--") {
      options.toolArgs = argv.slice(i + 1);
      break;
    } else if (arg === "-h" || arg === "--help") {
      options.help = true;
    } else if (arg.startsWith("-")) {
      throw new Error(`unknown option ${arg}`);
    } else {
      options.document = arg;
    }
  }
  if (options.toolArgs && !options.tool) {
    throw new Error("arguments after -- go to tilekml: give --tool");
  }
  return options;
}

function describe(layer, palette) {
  return `${layer} (${colourName(palette.get(layer))})`;
}

// The cases a document asks for: each historical layer alone inside its
// period; between the periods, the timeless layer the document shows (or
// none). Hidden timeless layers never show: every case holds them to zero.
function casesFor(declared, palette) {
  const cases = [];
  for (const layer of palette.keys()) {
    const period = periodOf(layer);
    if (period) {
      cases.push({ at: period.showAt, expect: layer, title: `only ${describe(layer, palette)}, ${period.years}` });
    }
  }
  const timeless = [...palette.keys()].filter((layer) => !periodOf(layer) && declared[layer]?.visible);
  if (timeless.length > 1) {
    // One choice of the radio folder at a time: which one a viewer draws on
    // top is not the document's to say.
    cases.push({ at: BETWEEN_PERIODS, fault: `the document shows ${timeless.join(", ")} at once` });
    return cases;
  }
  const [shown] = timeless;
  cases.push({
    at: BETWEEN_PERIODS,
    expect: shown,
    title: shown ? `only ${describe(shown, palette)}, no series` : "no layer (the bare globe), no series",
  });
  return cases;
}

function sameShares(a, b) {
  return a && b && [...a].every(([name, share]) => Math.abs(share - b.get(name)) < 0.001);
}

// Shows the document at one time and samples the picture until two samples in
// a row agree with no tile request in between.
async function pictureAt(browser, server, at, palette) {
  const deadline = Date.now() + SETTLE_LIMIT_MS;
  let previous;
  for (;;) {
    const view = await browser.page.evaluate((iso) => window.showAt(iso), at);
    if (!view.box) {
      throw new Error("the tiles' area is not on the screen");
    }
    await browser.whenIdle();
    const served = [...server.tileRequests.values()].reduce((a, b) => a + b, 0);
    const shares = colourShares(await browser.page.screenshot({ clip: view.box }), palette);
    const servedAfter = [...server.tileRequests.values()].reduce((a, b) => a + b, 0);
    if (served === servedAfter && browser.inFlight() === 0 && sameShares(previous, shares)) {
      return { view, shares };
    }
    if (Date.now() > deadline) {
      throw new Error(`the picture at ${at} did not settle`);
    }
    previous = shares;
  }
}

function verdict(expect, shares, palette) {
  const wanted = expect ?? "background";
  const strays = [...palette.keys()].filter((layer) => layer !== expect && shares.get(layer) > 0);
  const ok = shares.get(wanted) >= MIN_SHARE && strays.length === 0;
  const seen = [...shares]
    .filter(([, share]) => share > 0)
    .sort((a, b) => b[1] - a[1])
    .map(([name, share]) => `${palette.has(name) ? describe(name, palette) : name} ${(share * 100).toFixed(1)}%`);
  return { ok, seen: seen.join(", ") };
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  if (options.help) {
    console.log("usage: node check.mjs [DOC.kml] | node check.mjs --tool TILEKML [-- TILEKML-ARGS]");
    return 0;
  }
  const executable = findChromium();
  if (!executable) {
    throw new Error("no chromium on PATH (Debian: apt-get install chromium)");
  }

  const content = {};
  const started = Date.now();
  let port = 0;
  if (!options.tool) {
    content.documentText = readDocument(options.document);
    port = tileAddresses(content.documentText).port ?? 0;
  }
  const server = await startServer({
    mounts: [
      ["/cesium/", resolve(HERE, "node_modules/cesium/Build/Cesium")],
      ["/page/", resolve(HERE, "page")],
    ],
    content,
    port,
  });
  const origin = `http://127.0.0.1:${server.port}`;
  let browser;
  try {
    if (options.tool) {
      const toolArgs = options.toolArgs ?? DEFAULT_TOOL_ARGS;
      console.log(`document: ${options.tool} ${toolArgs.join(" ")} (TILEKML_TILE_SERVER=${origin})`);
      content.documentText = makeDocument(options.tool, toolArgs, origin);
    } else {
      console.log(`document: ${options.document}`);
    }
    const { layers } = tileAddresses(content.documentText);
    content.palette = paletteFor(layers);
    if (!layers.some((layer) => periodOf(layer))) {
      throw new Error(`the document holds no historical photo layer, only ${layers.join(", ") || "no tiles"}`);
    }

    browser = await openPage(executable, origin, VIEWPORT);
    const pageErrors = [];
    browser.page.on("pageerror", (error) => pageErrors.push(error.message));
    browser.page.on("crash", () => pageErrors.push("the page crashed"));
    await browser.page.goto(`${origin}/page/index.html`);
    // Cesium's module is large; a slow machine takes a while to compile it.
    await browser.page.waitForFunction(() => window.viewerReady || window.viewerFailed, null, {
      timeout: SETTLE_LIMIT_MS,
      polling: 100,
    });
    const failure = await browser.page.evaluate(() => window.viewerFailed);
    if (failure || pageErrors.length > 0) {
      throw new Error(`the page failed: ${[failure, ...pageErrors].filter(Boolean).join("; ")}`);
    }
    const agent = await browser.page.evaluate(() => navigator.userAgent);
    const cesium = await browser.page.evaluate(() => window.Cesium.VERSION);
    console.log(`client: CesiumJS ${cesium} in ${/(?:Headless)?Chrome\/[\d.]+/.exec(agent)?.[0] ?? agent}`);

    const loaded = await browser.page.evaluate(() => window.loadDocument("/doc.kml"));
    if (loaded.error) {
      throw new Error(loaded.error);
    }
    const a = loaded.area;
    console.log(
      `loaded ${loaded.entities} overlays of ${layers.join(", ")}; ` +
        `view ${a.south.toFixed(5)}..${a.north.toFixed(5)} N, ${a.west.toFixed(5)}..${a.east.toFixed(5)} E`,
    );

    let failed = 0;
    const cases = casesFor(loaded.layers, content.palette);
    for (const c of cases) {
      if (c.fault) {
        failed += 1;
        console.log(`FAIL ${c.at}: ${c.fault}`);
        continue;
      }
      const { view, shares } = await pictureAt(browser, server, c.at, content.palette);
      const { ok, seen } = verdict(c.expect, shares, content.palette);
      const cesiumShown = Object.entries(view.shown)
        .map(([layer, count]) => `${layer} ${count}`)
        .join(", ");
      failed += ok ? 0 : 1;
      console.log(`${ok ? "PASS" : "FAIL"} ${c.at}: ${c.title}`);
      console.log(`     seen: ${seen}; Cesium shows overlays: ${cesiumShown || "none"}`);
    }
    const offLimits = [...new Set(browser.offLimits)];
    const reachedOut = offLimits.length > 0;
    console.log(`${reachedOut ? "FAIL" : "PASS"} nothing but ${origin} was asked for${reachedOut ? `: ${offLimits.join(" ")}` : ""}`);
    failed += reachedOut ? 1 : 0;
    if (pageErrors.length > 0) {
      console.log(`FAIL page errors: ${pageErrors.join("; ")}`);
      failed += 1;
    }
    const total = cases.length + 1 + (pageErrors.length > 0 ? 1 : 0);
    const tiles = [...server.tileRequests].map(([layer, count]) => `${layer} ${count}`).join(", ");
    console.log(`tiles served: ${tiles || "none"}; ${((Date.now() - started) / 1000).toFixed(1)} s`);
    console.log(`timeslider: ${total - failed} passed, ${failed} failed`);
    return failed > 0 ? 1 : 0;
  } finally {
    await browser?.close();
    await server.close();
  }
}

main().then(
  (status) => process.exit(status),
  (error) => {
    console.error(`timeslider check: ${error.message}`);
    process.exit(2);
  },
);
