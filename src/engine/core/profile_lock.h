#pragma once
// Keeps a second running game off a profile: without it the last of two writers wins and
// the other's progress is lost. The lock is an advisory lock on "<profile>.lock", held for
// the life of this object and released by the system when the process ends, however it ends.
#include <filesystem>
#include <string>

namespace engine {

class ProfileLock {
 public:
  ProfileLock() = default;
  ~ProfileLock();
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;

  // False when another process holds the profile; `why` then names it (and its process id
  // when known). A folder where no lock file can be made is not a reason to refuse: the
  // profile may still be readable, and the save reports its own failure.
  bool Acquire(const std::filesystem::path& profile, std::string* why);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace engine
