// The fixed numbers of fetching: how much one run may ask of a tile server
// and how patiently it asks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tilekml::fetch {

// The most tiles one run fetches; a caller refuses a bigger plan before it
// asks for anything, so that no run can load the server with an accident.
inline constexpr std::size_t MAX_FETCH_TILES = 20000;

// Transfers in flight at once (HTTP/2 streams count as transfers): two by
// default, as a browser's polite share of one server, and never over four.
inline constexpr int DEFAULT_CONNECTIONS = 2;
inline constexpr int MIN_CONNECTIONS = 1;
inline constexpr int MAX_CONNECTIONS = 4;

// Tries of one tile before it counts as failed, and the pause before the
// second try; each further pause is twice the one before.
inline constexpr int MAX_TRIES = 3;
inline constexpr double FIRST_PAUSE_SECONDS = 1.0;
// A server's Retry-After is honoured up to this; a longer one is cut to it.
inline constexpr double MAX_RETRY_AFTER_SECONDS = 60.0;

// Tiles that fail one after another, with no tile fetched between them,
// say the server cannot serve now: after this many the rest are not asked.
inline constexpr int GIVE_UP_AFTER_FAILED_TILES = 3;

// A connection that is not made in this time fails the try; so does a
// transfer that moves fewer than LOW_SPEED_BYTES a second for LOW_SPEED_SECONDS.
inline constexpr double CONNECT_TIMEOUT_SECONDS = 10.0;
inline constexpr long LOW_SPEED_BYTES = 1;
inline constexpr double LOW_SPEED_SECONDS = 30.0;

// How long a tile is fresh when its server says nothing (Cache-Control
// max-age), and how long a tile the server does not have (404) is believed.
inline constexpr std::int64_t DEFAULT_MAX_AGE_SECONDS = 24 * 60 * 60;
inline constexpr std::int64_t MISSING_REMEMBERED_SECONDS = 24 * 60 * 60;

// A tile is at most a few hundred kilobytes; an answer beyond this is not a
// tile, and is cut off before it can take the memory.
inline constexpr std::size_t MAX_TILE_BYTES = 16 * 1024 * 1024;

// The cache's size cap when TILEKML_CACHE_MAX does not set one: 2 GiB.
inline constexpr std::uint64_t DEFAULT_CACHE_MAX_BYTES = std::uint64_t{2} * 1024 * 1024 * 1024;

}  // namespace tilekml::fetch
