// The test page: a Cesium viewer with nothing of its own on the globe (no
// imagery, no terrain server, no Ion), which loads the document under test
// and shows it at the times the check asks for. check.mjs drives it through
// the functions put on window.

const Cesium = window.Cesium;

// A plain grey globe and no sky: whatever colour shows over the tiles' area
// was drawn by the document.
let viewer;
try {
  viewer = new Cesium.Viewer("viewer", {
    baseLayer: false,
    terrainProvider: new Cesium.EllipsoidTerrainProvider(),
    geocoder: false,
    baseLayerPicker: false,
    homeButton: false,
    sceneModePicker: false,
    navigationHelpButton: false,
    animation: false,
    timeline: false,
    fullscreenButton: false,
    infoBox: false,
    selectionIndicator: false,
    skyBox: false,
    skyAtmosphere: false,
    // The check sets the time itself; a tracked data source clock would clamp it.
    automaticallyTrackDataSourceClocks: false,
  });
} catch (error) {
  // No WebGL, most likely: check.mjs reports it.
  window.viewerFailed = String(error?.message ?? error);
  throw error;
}
const scene = viewer.scene;
scene.globe.baseColor = Cesium.Color.fromBytes(128, 128, 128, 255);
scene.globe.showGroundAtmosphere = false;
scene.globe.enableLighting = false;
scene.fog.enabled = false;
scene.backgroundColor = Cesium.Color.BLACK;
if (scene.sun) {
  scene.sun.show = false;
}
if (scene.moon) {
  scene.moon.show = false;
}
viewer.clock.shouldAnimate = false;
viewer.clock.clockRange = Cesium.ClockRange.UNBOUNDED;

let dataSource;

const TILE_LAYER = /\/xyz\/([A-Za-z0-9_]+)\/\d+\/\d+\/\d+\.(?:png|jpg)$/;

function layerOf(entity) {
  const material = entity.rectangle?.material;
  const image = material?.image?.getValue?.(viewer.clock.currentTime);
  const url = image === undefined ? "" : String(image.url ?? image);
  const match = TILE_LAYER.exec(new URL(url, location.href).pathname);
  return match ? match[1] : null;
}

function overlays() {
  return dataSource.entities.values.filter((entity) => entity.rectangle);
}

// The area every group of sibling overlays covers (each zoom level of each
// layer covers the document's area): the union within a group, intersected
// across groups.
function commonArea() {
  const groups = new Map();
  for (const entity of overlays()) {
    const box = entity.rectangle.coordinates.getValue(viewer.clock.currentTime);
    const union = groups.get(entity.parent);
    groups.set(entity.parent, union ? Cesium.Rectangle.union(union, box) : box.clone());
  }
  let area;
  for (const box of groups.values()) {
    area = area ? Cesium.Rectangle.intersection(area, box) : box;
    if (!area) {
      return undefined;
    }
  }
  return area;
}

function nextFrame() {
  return new Promise((resolve) => {
    const remove = scene.postRender.addEventListener(() => {
      remove();
      resolve();
    });
  });
}

// Waits until the globe and every entity are ready and a few frames have
// been drawn since.
async function settle() {
  let readyFrames = 0;
  while (readyFrames < 3) {
    await nextFrame();
    const ready = !dataSource.isLoading && viewer.dataSourceDisplay.ready && scene.globe.tilesLoaded;
    readyFrames = ready ? readyFrames + 1 : 0;
  }
}

// The part of the canvas, in CSS pixels, that shows the inner part of the
// area (a tenth of each side left out, where tile edges blend).
function sampleBox(area) {
  const inner = new Cesium.Rectangle(
    area.west + area.width * 0.1,
    area.south + area.height * 0.1,
    area.east - area.width * 0.1,
    area.north - area.height * 0.1,
  );
  const corners = [
    Cesium.Rectangle.northwest(inner),
    Cesium.Rectangle.northeast(inner),
    Cesium.Rectangle.southwest(inner),
    Cesium.Rectangle.southeast(inner),
  ].map((corner) => Cesium.SceneTransforms.worldToWindowCoordinates(scene, Cesium.Cartographic.toCartesian(corner)));
  if (corners.some((corner) => !corner)) {
    return undefined;
  }
  const canvas = scene.canvas;
  const left = Math.max(0, Math.ceil(Math.max(corners[0].x, corners[2].x)));
  const right = Math.min(canvas.clientWidth, Math.floor(Math.min(corners[1].x, corners[3].x)));
  const top = Math.max(0, Math.ceil(Math.max(corners[0].y, corners[1].y)));
  const bottom = Math.min(canvas.clientHeight, Math.floor(Math.min(corners[2].y, corners[3].y)));
  return right > left && bottom > top ? { x: left, y: top, width: right - left, height: bottom - top } : undefined;
}

// Per layer: whether any of its overlays is visible and whether any carries
// a time, read from the document's own elements (not from Cesium), so that
// the check can say what the document asks a viewer to show.
function declaredLayers(text) {
  const kml = new DOMParser().parseFromString(text, "application/xml");
  const layers = {};
  for (const overlay of kml.getElementsByTagNameNS("*", "GroundOverlay")) {
    const href = overlay.getElementsByTagNameNS("*", "href")[0]?.textContent.trim() ?? "";
    const match = TILE_LAYER.exec(new URL(href, location.href).pathname);
    if (!match) {
      continue;
    }
    let visible = true;
    let timed = false;
    for (let node = overlay; node && node.nodeType === Node.ELEMENT_NODE; node = node.parentNode) {
      for (const child of node.children) {
        if (child.localName === "visibility" && ["0", "false"].includes(child.textContent.trim())) {
          visible = false;
        }
        if (child.localName === "TimeSpan" || child.localName === "TimeStamp") {
          timed = true;
        }
      }
    }
    const layer = (layers[match[1]] ??= { visible: false, timed: false, overlays: 0 });
    layer.visible ||= visible;
    layer.timed ||= timed;
    layer.overlays += 1;
  }
  return layers;
}

window.loadDocument = async (url) => {
  const text = await (await fetch(url)).text();
  dataSource = await Cesium.KmlDataSource.load(url, { camera: scene.camera, canvas: scene.canvas });
  await viewer.dataSources.add(dataSource);
  const area = commonArea();
  if (!area) {
    return { error: "the document's overlays share no area" };
  }
  scene.camera.setView({ destination: area });
  await settle();
  const degrees = (radians) => Cesium.Math.toDegrees(radians);
  return {
    layers: declaredLayers(text),
    entities: overlays().length,
    area: {
      west: degrees(area.west),
      south: degrees(area.south),
      east: degrees(area.east),
      north: degrees(area.north),
    },
  };
};

// Shows the document at an ISO 8601 time. Returns the clock's time as the
// viewer has it, the canvas part to sample, and per layer how many overlays
// Cesium itself counts as shown at that time.
window.showAt = async (iso) => {
  viewer.clock.currentTime = Cesium.JulianDate.fromIso8601(iso);
  await settle();
  const time = viewer.clock.currentTime;
  const shown = {};
  for (const entity of overlays()) {
    if (entity.isShowing && entity.isAvailable(time)) {
      const layer = layerOf(entity) ?? "?";
      shown[layer] = (shown[layer] ?? 0) + 1;
    }
  }
  const area = commonArea();
  return {
    clock: Cesium.JulianDate.toIso8601(time, 0),
    box: area ? sampleBox(area) : undefined,
    shown,
  };
};

// For looking into a failing case by hand.
window.viewer = viewer;
window.viewerReady = true;
