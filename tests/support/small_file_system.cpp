/*
 * Mounts a size-limited tmpfs over a folder for the lifetime of the object, and can use up its
 * free space by growing one filler file until writes fail.
 */
#include "small_file_system.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

namespace testsupport {

SmallFileSystem::SmallFileSystem(std::string folder, size_t bytes) : folder_(std::move(folder)) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
  // A lazy unmount, so a file still open there does not make it fail as busy.
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

void SmallFileSystem::Fill() const {
  const int fd = ::open((folder_ + "/.filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string block(4096, 'f');
  // Halving from 4096 down to 1 also fills a rest smaller than a block.
  for (size_t size = block.size(); size > 0; size /= 2)
    while (::write(fd, block.data(), size) == ssize_t(size)) {
    }
  ::close(fd);
}

}  // namespace testsupport
