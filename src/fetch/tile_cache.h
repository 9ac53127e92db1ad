// The tile cache: one SQLite database of tiles keyed by server, layer, z, x
// and y, with what is needed to ask for each again conditionally. SQLite
// gives what hand-made files would have to earn: every write is a
// transaction, so a killed run leaves either the whole tile or none of it;
// WAL mode lets readers go on while another process writes; and writers of
// two runs wait for each other (a busy timeout) instead of failing.
//
// Times are Unix seconds given by the caller, so that tests can move them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fetch/tile_address.h"
#include "values/result.h"

namespace tilekml::fetch {

// What a server said a tile's version is, for asking again conditionally
// (If-None-Match, If-Modified-Since); each empty when the server sent none.
struct Validators {
  std::string etag;
  std::string lastModified;
};

// What the cache knows of one tile, without its bytes.
struct CacheEntry {
  bool missing = false;  // the server answered 404
  Validators validators;
  std::int64_t fetched = 0;  // when the answer it stands on came (200, 304 or 404)
  std::int64_t maxAge = 0;   // how long after `fetched` it is fresh
  std::uint64_t size = 0;    // the tile's bytes

  // Whether it may be used at `now` without asking the server.
  bool freshAt(std::int64_t now) const { return now - fetched < maxAge; }
};

// The cache's contents for one server and layer.
struct CachedLayer {
  std::string server;
  std::string layer;
  std::uint64_t tiles = 0;    // tiles with bytes
  std::uint64_t missing = 0;  // remembered 404s
  std::uint64_t bytes = 0;    // the tiles' bytes
};

struct CacheInfo {
  std::string path;                 // the database file
  std::uint64_t fileBytes = 0;      // the database with its write-ahead log, on disk
  std::vector<CachedLayer> layers;  // by server, then layer
};

class TileCache {
 public:
  // The cache in `directory` (created with its parents, private to the
  // user, where it is absent), in the file tiles.sqlite. Refused when the
  // directory cannot be made or the file is not a tile cache.
  static Result<TileCache> open(const std::string& directory);

  TileCache(TileCache&&) noexcept;
  TileCache& operator=(TileCache&&) noexcept;
  ~TileCache();

  const std::string& path() const;

  // What the cache knows of each tile (nothing for one it has never seen),
  // in the order asked; every tile found counts as used at `now`. One
  // transaction, so a plan of thousands of tiles costs one write.
  Result<std::vector<std::optional<CacheEntry>>> lookUp(const std::string& server, std::span<const TileAddress> tiles,
                                                        std::int64_t now);

  // Keeps a tile's bytes as the server sent them, replacing what was kept.
  Result<> storeTile(const std::string& server, const TileAddress& tile, std::string_view bytes,
                     const Validators& validators, std::int64_t fetched, std::int64_t maxAge);

  // Keeps the bytes of a tile the server confirmed unchanged (304): fresh
  // again from `fetched`, with the answer's validators where it sent new
  // ones. False when the cache no longer holds the tile's bytes (another
  // run removed them meanwhile), which is then to be fetched whole.
  Result<bool> storeRevalidated(const std::string& server, const TileAddress& tile, const Validators& validators,
                                std::int64_t fetched, std::int64_t maxAge);

  // Remembers that the server has no such tile (404) for
  // MISSING_REMEMBERED_SECONDS; bytes kept for it before are dropped.
  Result<> storeMissing(const std::string& server, const TileAddress& tile, std::int64_t fetched);

  // One tile's bytes, whole; nothing when the cache holds no bytes for it
  // (never seen, or a remembered 404).
  Result<std::optional<std::string>> readTile(const std::string& server, const TileAddress& tile);

  // Where the cache is, its size on disk and its tiles per server and layer.
  Result<CacheInfo> info();

  // Removes every tile and gives the space back to the file system.
  Result<> clear();

  // Removes the tiles used least recently until the tiles' bytes are at
  // most `maxBytes`; returns the bytes removed. A run calls it after its
  // output is written, so that tiles it still has to read stay.
  Result<std::uint64_t> trim(std::uint64_t maxBytes);

 private:
  struct Database;
  explicit TileCache(std::unique_ptr<Database> database);
  std::unique_ptr<Database> database_;
};

}  // namespace tilekml::fetch
