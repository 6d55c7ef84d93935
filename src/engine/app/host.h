#pragma once
// A host drives the frames of the app: headless with a virtual clock, or a window with real time.
#include <filesystem>
#include <string>

namespace engine {

class App;

class Host {
 public:
  virtual ~Host() = default;
  // Creates the platform side (window, GL context, devices). False when it cannot.
  virtual bool Open(App& app, std::string* error) = 0;
  // Pumps platform events into the input system and returns the length of the coming frame.
  virtual double BeginFrame() = 0;
  // After the scene's frame: present, pace.
  virtual void EndFrame() {}
  virtual bool hasWindow() const { return false; }
  // Writes a PNG of the last drawn frame. False without a window or on failure.
  virtual bool Screenshot(const std::filesystem::path& file, std::string* error) { return false; }
  virtual void Close() {}
};

// Fixed frame length, no devices; audio renders to a loopback device at the same pace.
class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(double fps, bool paceToRealTime) : frame_(1.0 / fps), pace_(paceToRealTime) {}
  bool Open(App& app, std::string* error) override { return true; }
  double BeginFrame() override;
  void EndFrame() override;

 private:
  double frame_;
  bool pace_;
  double nextDeadline_ = -1;
};

}  // namespace engine
