// The one entry point of the message catalogue plug-in, as the plug-in
// defines it and the loader looks it up by name.
#pragma once

extern "C" {

// Places the NUL-terminated message text of error `code` in `buffer`
// (`size` bytes, the NUL included) and returns nonzero; returns 0 when it
// has no text for the code or not even one character fits. `library` is
// the handle the plug-in was loaded under.
int tilekmlCatalogueMessage(void* library, unsigned code, char* buffer, unsigned size);

}  // extern "C"

namespace tilekml {

using CatalogueEntry = int (*)(void* library, unsigned code, char* buffer, unsigned size);

inline constexpr char CATALOGUE_ENTRY_NAME[] = "tilekmlCatalogueMessage";
inline constexpr char CATALOGUE_FILE_NAME[] = "K7Z2RE63.DLL";

}  // namespace tilekml
