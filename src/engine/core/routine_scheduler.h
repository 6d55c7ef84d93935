#pragma once
// Steps the routines of one scene at the two points of the frame where they may resume.
#include <memory>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/time.h"

namespace engine {

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time) : time_(time) {}
  ~RoutineScheduler();

  RoutineHandle Start(Component* owner, Routine routine);
  void Stop(RoutineState* state);
  void StopAll(Component* owner);
  void StopEverything();

  // After a physics step's FixedUpdates: routines waiting for that step.
  void ResumePhysicsWaits();
  // After the Updates: routines waiting for a frame, seconds or a condition.
  void ResumeFrameWaits();

  const Time& time() const { return time_; }
  size_t liveCount() const;

 private:
  void Resume(RoutineState* state);
  void Finish(RoutineState* state);  // destroys the frames and forgets the state
  bool Ready(const RoutineState& s, bool physicsPass) const;
  void Compact();

  const Time& time_;
  std::vector<std::unique_ptr<RoutineState>> states_;
  size_t finishedSlots_ = 0;
};

}  // namespace engine
