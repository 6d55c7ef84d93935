#pragma once
// A private X server for a test that needs a window: starts Xvfb (it picks a free display and
// reports it through -displayfd), points DISPLAY at it and stops it again. Tests run one per
// process, so parallel runs each get their own server.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace render_test {

class XvfbDisplay {
 public:
  XvfbDisplay() {
    const char* kBinary = "/usr/bin/Xvfb";
    if (!std::filesystem::exists(kBinary)) {
      if (const char* d = std::getenv("DISPLAY"); d && *d) ok_ = true;  // a desktop of one's own
      else error_ = "no Xvfb (Debian package xvfb) and no DISPLAY";
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      error_ = "pipe failed";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      // Never outlive the test, and keep its output pipes free (a runner waits on them).
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      execl(kBinary, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 15000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) {
      error_ = "Xvfb did not report a display";
      Stop();
      return;
    }
    if (const char* d = std::getenv("DISPLAY")) saved_ = d, hadDisplay_ = true;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    ok_ = true;
  }
  ~XvfbDisplay() {
    Stop();
    if (hadDisplay_) setenv("DISPLAY", saved_.c_str(), 1);
  }
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  pid_t pid_ = -1;
  bool ok_ = false, hadDisplay_ = false;
  std::string error_, saved_;
};

}  // namespace render_test
