#include "cli/usage.h"

#include "layers/layer_table.h"

namespace tilekml {
namespace {

constexpr std::string_view BEFORE_LAYERS =
    "usage: tilekml [--layer ID[,ID...] [LIVE OPTIONS]]\n"
    "       tilekml [OPTIONS] LATITUDE LONGITUDE NAME\n"
    "       tilekml [OPTIONS] --at ADDRESS NAME\n"
    "       tilekml --layer ID[,ID...] [LIVE OPTIONS] --bbox SOUTH,WEST,NORTH,EAST NAME\n"
    "       tilekml --layer ID[,ID...] [LIVE OPTIONS] --gpx FILE [--corridor KM] NAME\n"
    "       tilekml --list-layers | --cache-info | --cache-clear\n"
    "       tilekml -h | --help,  tilekml -V | --version\n"
    "\n"
    "Without arguments tilekml asks for a centre latitude and longitude and a\n"
    "file name, lists every 15-arc-second tile around the centre and writes\n"
    "NAME.kml. With the answers as arguments it does the same without asking:\n"
    "the tile lines go to standard output, errors to standard error, and no\n"
    "key is awaited. A centre is given in decimal degrees (35.675) or as\n"
    "degrees_minutes_seconds (35_40_30, seconds always written), the form\n"
    "chosen from the latitude; a negative latitude or longitude is an answer,\n"
    "not an option. NAME gets .kml (or .kmz) added unless it ends in it; an\n"
    "existing file is never replaced.\n"
    "\n"
    "Options:\n"
    "  --at ADDRESS      take the centre from a GSI Maps address, whose\n"
    "                    fragment is #ZOOM/LATITUDE/LONGITUDE/ (for example\n"
    "                    https://maps.gsi.go.jp/#16/35.675000/139.750000/)\n"
    "  -q, --quiet       print nothing on standard output after a complete run\n"
    "  --layer ID[,ID...]  write GSI's live tiles of these layers instead of the\n"
    "                    classic 15-second tiles (several maps: one shown at a\n"
    "                    time; photos of past years: on the time slider):\n";

constexpr std::string_view AFTER_LAYERS =
    "                    photos: every photo series that covers the area;\n"
    "                    every layer with its levels and period: --list-layers\n"
    "\n"
    "Live options:\n"
    "  --zoom Z          finest zoom level Z, with coarser levels down to an\n"
    "                    overview level (default 16, clipped to each layer's range)\n"
    "  --zoom A-B        exactly the levels A to B\n"
    "  --kmz             write NAME.kmz (a zip holding doc.kml) instead of NAME.kml\n"
    "  --bbox S,W,N,E    the area is this box in decimal degrees, not a centre's\n"
    "  --gpx FILE        the area is the corridor along the tracks and routes of\n"
    "                    a GPX file; --corridor KM its width each side (default 1)\n"
    "  --superoverlay    a tree of small documents linked by Region, for large\n"
    "                    areas and fine levels (a directory NAME/ beyond 65,535)\n"
    "  --embed           fetch the tiles once and carry them inside NAME.kmz, for\n"
    "                    viewing offline\n"
    "  --garmin          a Garmin custom map: one level of one layer as JPEG\n"
    "                    images in NAME.kmz; --max-images N (default 100),\n"
    "                    --jpeg-quality Q (85), --draw-order N (51)\n"
    "  --connections N   transfers at once while fetching, 1 to 4 (default 2)\n"
    "  --refresh         ask the tile server again for every tile\n"
    "  --list-layers     list every layer: id, title, levels, image type, period\n"
    "  --cache-info      where the tile cache is and what it holds\n"
    "  --cache-clear     empty the tile cache\n"
    "  -h, --help        show this text\n"
    "  -V, --version     show the version\n"
    "\n"
    "Settings (environment variables):\n"
    "  TILEKML_TILE_SERVER       scheme and host[:port] of the tile server\n"
    "                            (default https://cyberjapandata.gsi.go.jp)\n"
    "  TILEKML_CONSOLE_ENCODING  console encoding, any iconv name; CP932 passes\n"
    "                            the raw bytes (default: the locale's codeset)\n"
    "  XDG_CONFIG_HOME           per-user store of the error log and settings\n"
    "  XDG_CONFIG_DIRS           machine-wide store of settings\n"
    "  XDG_CACHE_HOME            the tile cache goes in tilekml/ below it\n"
    "                            (default ~/.cache)\n"
    "  TILEKML_CACHE_MAX         the tile cache's size cap (default 2G)\n"
    "\n"
    "Exit status: 0 after a complete run; 1 after a runtime error, an\n"
    "interruption, a closed console, tiles that could not be fetched or an\n"
    "output that cannot be written; 2 for a bad argument or setting, or a\n"
    "live-layer plan that cannot be made (nothing is asked or written then).\n"
    "\n"
    "The live layers are the tiles of the Geospatial Information Authority of\n"
    "Japan (GSI); every live document carries the credit GSI asks for. Only\n"
    "--embed and --garmin fetch tiles, only from the tile server, keeping\n"
    "copies for your own use in the cache.\n";

// The timeless layers' ids, wrapped to the option's column.
std::string layerIds() {
  constexpr std::size_t INDENT = 20;
  constexpr std::size_t WIDTH = 78;
  std::string text;
  std::string line(INDENT, ' ');
  bool first = true;
  for (const layers::TileLayer& layer : layers::tileLayers()) {
    if (layers::isHistorical(layer)) continue;
    std::string item = (first ? "" : ", ") + std::string(layer.id);
    first = false;
    if (line.size() + item.size() > WIDTH) {
      text += line + ",\n";
      line = std::string(INDENT, ' ');
      item.erase(0, 2);
    }
    line += item;
  }
  return text + line + ";\n";
}

}  // namespace

std::string usageText() { return std::string(BEFORE_LAYERS) + layerIds() + std::string(AFTER_LAYERS); }

}  // namespace tilekml
