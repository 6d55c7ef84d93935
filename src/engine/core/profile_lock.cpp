#include "engine/core/profile_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>

#include "engine/core/log.h"

namespace engine {

ProfileLock::~ProfileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

namespace {

// A lock file an earlier run of the game left: a regular file of ours, linked once, holding a
// process id and nothing else. Only such a file is written over; anything else that happens to
// carry the name keeps its contents.
bool IsOurOldLockFile(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid()) return false;
  if (st.st_size > 24) return false;
  char buf[32] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n < 0 || n != st.st_size) return false;
  for (ssize_t i = 0; i < n; ++i)
    if (!std::isdigit(static_cast<unsigned char>(buf[i])) && buf[i] != '\n') return false;
  return true;
}

}  // namespace

bool ProfileLock::Acquire(const std::filesystem::path& profile, std::string* why) {
  std::error_code ec;
  if (!profile.parent_path().empty()) std::filesystem::create_directories(profile.parent_path(), ec);
  const std::string path = profile.native() + ".lock";
  // Never through a symbolic link: a link named like the lock would have the game write its
  // process id over whatever the link points at.
  bool created = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  }
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
    errno = EINVAL;
  }
  if (fd < 0) {
    Log::Warning("Prefs: cannot use the lock file " + path + " (" + (errno == ELOOP ? "it is a symbolic link" : "not a file this game can make") +
                 "); a second game on this profile would not be noticed");
    return true;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    std::string holder;
    char buf[32] = {};
    if (::pread(fd, buf, sizeof buf - 1, 0) > 0) holder = std::string(buf).substr(0, std::string(buf).find('\n'));
    if (holder.find_first_not_of("0123456789") != std::string::npos) holder.clear();  // not a lock file of ours
    ::close(fd);
    if (why)
      *why = "the profile " + profile.string() + " is in use by another running Quarnel" +
             (holder.empty() ? std::string() : " (process " + holder + ")");
    return false;
  }
  if (created || IsOurOldLockFile(fd)) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size())) {
      int ignored = ::ftruncate(fd, static_cast<off_t>(pid.size()));
      (void)ignored;
    }
  }
  fd_ = fd;
  return true;
}

}  // namespace engine
