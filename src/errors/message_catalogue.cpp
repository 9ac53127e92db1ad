// Placeholder until the catalogue loader lands.
#include "errors/message_catalogue.h"

namespace tilekml {

bool lookupMessage(const StoreRoots&, ErrorCode, char*, std::size_t) { return false; }

}  // namespace tilekml
