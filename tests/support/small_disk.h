// A tmpfs of a given size mounted on a fresh directory, for the runs that
// fill their disk. Mounting needs root; tests skip without it.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/binary_run.h"

namespace tilekml::testing {

class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes) {
    path_ = dir_.path() + "/disk";
    std::filesystem::create_directory(path_);
    std::string options = "size=" + std::to_string(bytes);
    mounted_ = getuid() == 0 && mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // The store lives off the small disk, so the error log can be written.
  std::map<std::string, std::string> env() const { return isolatedEnvironment(dir_); }
  const TempDir& roomy() const { return dir_; }

 private:
  TempDir dir_;
  std::string path_;
  bool mounted_ = false;
};

}  // namespace tilekml::testing
