#include "overlay/output_naming.h"

#include "files/channel_name.h"

namespace tilekml {

Result<> checkFileName(const ChannelTable& names, const std::string& name) {
  Result<std::string> onDisk = checkChannelName(names, name);
  if (!onDisk.ok()) return onDisk.refusal();
  // A directory that cannot be looked at is for the check of the new file
  // to name.
  NamedEntry where;
  if (locateEntry(onDisk.value(), where) != 0) return DONE;
  return checkFullPath(names, where, name);
}

Result<std::string> outputPathOf(const Runtime& rt, const std::string& name) {
  Result<std::string> onDisk = checkChannelName(rt.channels, name);
  if (!onDisk.ok()) return onDisk.refusal();
  NamedEntry where;
  if (locateEntry(onDisk.value(), where) == 0) {
    if (Result<> fits = checkFullPath(rt.channels, where, name); !fits.ok()) return fits.refusal();
  }
  return onDisk;
}

}  // namespace tilekml
