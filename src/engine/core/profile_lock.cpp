/*
 * Takes a non-blocking flock on a file beside the profile and writes the holder's process id into
 * it. A process that finds the lock taken reads that id back for its message. The descriptor stays
 * open in fd_, since closing it gives the lock up.
 */
#include "engine/core/profile_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/core/log.h"

namespace engine {

ProfileLock::~ProfileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

bool ProfileLock::Acquire(const std::filesystem::path& profile, std::string* why) {
  std::error_code ec;
  if (!profile.parent_path().empty()) std::filesystem::create_directories(profile.parent_path(), ec);
  const std::string path = profile.native() + ".lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Warning("Prefs: cannot make the lock file " + path + "; a second game on this profile would not be noticed");
    return true;
  }
  // LOCK_NB makes a held lock fail at once instead of stalling the start until the other process
  // ends.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    std::string holder;
    // One byte less than the buffer is read, so the text always ends in a zero.
    char buf[32] = {};
    if (::pread(fd, buf, sizeof buf - 1, 0) > 0) holder = std::string(buf).substr(0, std::string(buf).find('\n'));
    ::close(fd);
    if (why)
      *why = "the profile " + profile.string() + " is in use by another running Quarnel" +
             (holder.empty() ? std::string() : " (process " + holder + ")");
    return false;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    ssize_t ignored = ::pwrite(fd, pid.data(), pid.size(), 0);
    (void)ignored;
  }
  fd_ = fd;
  return true;
}

}  // namespace engine
