// Headless Chromium, the one found on PATH, that can reach only the check's
// own server on 127.0.0.1.

import { accessSync, constants, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";
import { chromium } from "playwright-core";

export function findChromium() {
  for (const dir of (process.env.PATH ?? "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const path = join(dir, name);
      try {
        accessSync(path, constants.X_OK);
        return path;
      } catch {
        // Not in this directory.
      }
    }
  }
  return undefined;
}

// Opens a page in a fresh profile. Every request to anywhere but origin is
// stopped and recorded in offLimits; inFlight() counts the tile requests not
// yet answered and whenIdle() resolves once none is left.
export async function openPage(executablePath, origin, viewport) {
  const profile = mkdtempSync(join(tmpdir(), "tilekml-timeslider-profile-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    // The sandbox needs user namespaces that root does not get.
    chromiumSandbox: process.getuid?.() !== 0,
    viewport,
    deviceScaleFactor: 1,
    serviceWorkers: "block",
    args: [
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      // No name resolves: nothing but the loopback address can be reached.
      "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
    ],
  });
  const offLimits = [];
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (url.startsWith(`${origin}/`) || url.startsWith("data:") || url.startsWith("blob:")) {
      return route.continue();
    }
    offLimits.push(url);
    return route.abort("blockedbyclient");
  });

  let pending = 0;
  let waiters = [];
  const isTile = (request) => request.url().startsWith(`${origin}/xyz/`);
  const done = (request) => {
    if (!isTile(request)) {
      return;
    }
    pending -= 1;
    if (pending === 0) {
      waiters.forEach((wake) => wake());
      waiters = [];
    }
  };
  context.on("request", (request) => {
    if (isTile(request)) {
      pending += 1;
    }
  });
  context.on("requestfinished", done);
  context.on("requestfailed", done);

  const page = context.pages()[0] ?? (await context.newPage());
  return {
    page,
    offLimits,
    inFlight: () => pending,
    whenIdle: () => (pending === 0 ? Promise.resolve() : new Promise((wake) => waiters.push(wake))),
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
