/*
 * Drives coroutines as stacks of frames that share one RoutineState. Start takes the frame out of
 * its Routine and runs it to the first wait, where an awaiter records in the state what to wait
 * for. The two resume passes ask Ready about each state and resume the innermost frame. Finished
 * states keep their slot until Compact sweeps them at the end of a pass, so indices hold while one
 * runs.
 */
#include "engine/core/routine.h"

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/routine_scheduler.h"

namespace engine {

// ---- coroutine plumbing

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  RoutineState* state = h.promise().state;
  if (!state) return std::noop_coroutine();
  if (h.promise().error) {
    // An error ends the whole routine, nested levels included; the scheduler reports it.
    state->error = h.promise().error;
    // The frames stay on the stack here; Resume logs the error and Finish then destroys them.
    state->finished = true;
    return std::noop_coroutine();
  }
  if (state->stack.size() > 1 && state->stack.back() == h) {
    // A nested routine ended: hand control straight back to the one that awaited it.
    state->stack.pop_back();
    std::coroutine_handle<> parent = state->stack.back();
    h.destroy();
    return parent;
  }
  state->finished = true;
  return std::noop_coroutine();
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) {
  RoutineState* state = parent.promise().state;
  // Release hands the frame to the state's stack, so the awaited Routine's destructor finds
  // nothing to destroy. Returning the child starts it at once, without a frame passing.
  Handle child = Release();
  child.promise().state = state;
  state->stack.push_back(child);
  return child;
}

void Routine::await_resume() {}

static RoutineState& StateOf(Routine::Handle h) { return *h.promise().state; }

void WaitSeconds::await_suspend(Routine::Handle h) const {
  auto& s = StateOf(h);
  s.wait = WaitKind::GameSeconds;
  s.waitUntil = s.scheduler->time().gameTime + seconds;
  // The mark holds even a wait of 0 seconds back to a later frame. Begun at game time 2.0 in frame
  // 10, a wait of 0.5 ends at 2.5, and no earlier than frame 11.
  s.waitMark = s.scheduler->time().frameCount;
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const {
  auto& s = StateOf(h);
  s.wait = WaitKind::RealSeconds;
  s.waitUntil = s.scheduler->time().realTime + seconds;
  s.waitMark = s.scheduler->time().frameCount;
}

void NextFrame::await_suspend(Routine::Handle h) const {
  auto& s = StateOf(h);
  s.wait = WaitKind::Frame;
  s.waitMark = s.scheduler->time().frameCount;
}

void NextPhysicsStep::await_suspend(Routine::Handle h) const {
  auto& s = StateOf(h);
  s.wait = WaitKind::PhysicsStep;
  s.waitMark = s.scheduler->time().stepCount;
}

void Until::await_suspend(Routine::Handle h) {
  auto& s = StateOf(h);
  s.wait = WaitKind::Condition;
  s.condition = std::move(condition);
  s.waitMark = s.scheduler->time().frameCount;
}

// ---- scheduler

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
  if (!routine.valid()) return {};
  auto state = std::make_unique<RoutineState>();
  RoutineState* s = state.get();
  s->scheduler = this;
  s->ownerRaw = owner;
  s->owner = Ref<Component>(owner);
  Routine::Handle h = routine.Release();
  h.promise().state = s;
  s->stack.push_back(h);
  // Stored before the first Resume, because the routine may start others from inside. Growing the
  // vector moves the unique_ptrs, not the states, so s stays valid.
  states_.push_back(std::move(state));
  if (owner) ++owner->routineCount_;
  RoutineHandle handle{Ref<RoutineState>(s)};
  Resume(s);
  return handle;
}

void RoutineScheduler::Resume(RoutineState* s) {
  // Cleared before resuming, since the code that runs next records its own new wait in these
  // fields.
  s->wait = WaitKind::None;
  s->condition = nullptr;
  s->running = true;
  s->stack.back().resume();
  s->running = false;
  if (s->error) {
    const std::string owner = s->owner ? s->owner->TypeName() : std::string("?");
    Log::UnhandledException(s->error, "routine of " + owner);
    s->error = nullptr;
  }
  if (s->finished || s->stopped) Finish(s);
}

void RoutineScheduler::Finish(RoutineState* s) {
  if (s->stack.empty()) return;
  // Innermost first, as the frames were entered.
  auto stack = std::move(s->stack);
  s->stack.clear();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) it->destroy();
  s->finished = true;
  if (Component* owner = s->owner.get()) --owner->routineCount_;
  s->condition = nullptr;
  ++finishedSlots_;  // the state itself goes at the next compaction, outside any pass
}

void RoutineScheduler::Stop(RoutineState* s) {
  if (!s || s->finished) return;
  s->stopped = true;
  // A routine that stops itself keeps running to its next wait; its frames go afterwards.
  if (!s->running) Finish(s);
}

void RoutineScheduler::StopAll(Component* owner) {
  if (!owner || owner->routineCount_ == 0) return;
  // Indexed, with the size read each time, because destroying frames can run code that adds
  // states.
  for (size_t i = 0; i < states_.size(); ++i) {
    RoutineState* s = states_[i].get();
    if (s->ownerRaw == owner) Stop(s);
  }
}

void RoutineScheduler::StopEverything() {
  for (size_t i = 0; i < states_.size(); ++i) {
    RoutineState* s = states_[i].get();
    s->running = false;
    Stop(s);
  }
  states_.clear();
  finishedSlots_ = 0;
}

bool RoutineScheduler::Ready(const RoutineState& s, bool physicsPass) const {
  if (s.finished || s.stopped || s.running) return false;
  if (physicsPass) return s.wait == WaitKind::PhysicsStep && time_.stepCount > s.waitMark;
  // A wait never ends in the frame it began in, whatever its kind in this pass.
  if (time_.frameCount <= s.waitMark) return false;
  switch (s.wait) {
    // The tolerance absorbs rounding in the summed clock: ten steps of 0.1 add up to
    // 0.9999999999999999, which still ends a wait until 1.0.
    case WaitKind::GameSeconds: return time_.gameTime >= s.waitUntil - 1e-9;
    case WaitKind::RealSeconds: return time_.realTime >= s.waitUntil - 1e-9;
    case WaitKind::Frame: return true;
    case WaitKind::Condition: return true;  // evaluated by the caller
    default: return false;
  }
}

void RoutineScheduler::ResumePhysicsWaits() {
  // The count is fixed up front: routines started during the pass have already run to their first
  // wait in Start.
  const size_t n = states_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineState* s = states_[i].get();
    if (Ready(*s, true)) Resume(s);
  }
  Compact();
}

void RoutineScheduler::ResumeFrameWaits() {
  const size_t n = states_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineState* s = states_[i].get();
    if (!Ready(*s, false)) continue;
    if (s->wait == WaitKind::Condition) {
      bool holds = false;
      try {
        holds = s->condition && s->condition();
      } catch (...) {
        Log::UnhandledException(std::string("condition of a routine of ") +
                                (s->owner ? s->owner->TypeName() : std::string("?")));
        // A condition that throws ends only its own routine. Nothing is running at this point, so
        // Stop destroys the frames right away.
        Stop(s);
        continue;
      }
      if (!holds) continue;
    }
    Resume(s);
  }
  Compact();
}

void RoutineScheduler::Compact() {
  if (finishedSlots_ == 0) return;
  // Both tests matter: a routine is marked finished at its last suspension, while its frames still
  // wait for Finish.
  std::erase_if(states_, [](auto& p) { return p->finished && p->stack.empty(); });
  finishedSlots_ = 0;
}

size_t RoutineScheduler::liveCount() const {
  size_t n = 0;
  for (auto& s : states_)
    if (!s->finished && !s->stopped) ++n;
  return n;
}

}  // namespace engine
