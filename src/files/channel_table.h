// The channel table: the files open on channels 1 to 255.
#pragma once

namespace tilekml {

struct ChannelTable {};

// Closes channels 1 to 255 in increasing order; sequential output files get
// their end-of-file byte.
void closeAllChannels(ChannelTable& table);

}  // namespace tilekml
