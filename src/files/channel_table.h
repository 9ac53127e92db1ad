// The channel table: the files open on channels 1 to 255.
#pragma once

#include "errors/value_store.h"

namespace tilekml {

struct ChannelTable {
  // Where failed system calls record their platform error number.
  const StoreRoots* store = nullptr;
};

// Closes channels 1 to 255 in increasing order; sequential output files get
// their end-of-file byte.
void closeAllChannels(ChannelTable& table);

}  // namespace tilekml
