#include "files/channel_table.h"

namespace tilekml {

void closeAllChannels(ChannelTable&) {}

}  // namespace tilekml
