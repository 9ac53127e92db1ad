// The kinds of output a run can write, each with its extension, its
// container and its limits. Every output file name takes its extension from
// here.
#pragma once

#include <cstdint>
#include <string_view>

namespace tilekml::layers {

enum class Container {
  SINGLE_FILE,  // the package's one entry is the file
  ZIP_ARCHIVE,  // a zip of the entries, the first being doc.kml
  DIRECTORY,    // a directory holding the entries as files
};

struct OutputKind {
  std::string_view title;      // for messages: "KML document"
  std::string_view extension;  // added to the answer; empty for a directory
  Container container;
  std::int64_t maxEntries;  // what the container can hold
};

// A zip without its 64-bit extension counts at most 65,535 entries; no
// public source shows Google Earth opening a ZIP64 archive.
inline constexpr std::int64_t ZIP_MAX_ENTRIES = 65535;

inline constexpr OutputKind KML_FILE{"KML document", ".kml", Container::SINGLE_FILE, 1};
inline constexpr OutputKind KMZ_ARCHIVE{"KMZ archive", ".kmz", Container::ZIP_ARCHIVE, ZIP_MAX_ENTRIES};
inline constexpr OutputKind KML_DIRECTORY{"directory of KML documents", "", Container::DIRECTORY, INT64_MAX};

// The root document of a KMZ archive or a directory of documents.
inline constexpr std::string_view ROOT_DOCUMENT_NAME = "doc.kml";

}  // namespace tilekml::layers
