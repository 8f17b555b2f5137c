// The engine's timers: delayed calls by method name and the wait lists of routines.
//
// Owned by the Engine; components reach it through their own Invoke / StartRoutine members.
// Every entry holds ids (a component handle and call id, or a routine id and wait number),
// never pointers, so an entry whose owner has gone is skipped when it comes due.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace engine {

struct FrameTime;

class Scheduler {
 public:
  explicit Scheduler(const FrameTime& time) : time_(time) {}
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Routine records register while they exist so that ids can be resolved.
  uint64_t NewRoutineId() { return ++last_routine_id_; }
  void AddRecord(RoutineRecord* record) { records_[record->id] = record; }
  void RemoveRecord(uint64_t id) { records_.erase(id); }
  RoutineRecord* FindRecord(uint64_t id) const;

  // Resumes the record's innermost routine and keeps going while routines end or start
  // children; stops at the first real wait. Reaps the record through its owner when done.
  void Drive(RoutineRecord& record);

  // Wait registration (from awaiters). Each returns the wait number it registered.
  uint64_t WaitGameTime(RoutineRecord& record, double seconds);
  uint64_t WaitRealTime(RoutineRecord& record, double seconds);
  uint64_t WaitNextFrame(RoutineRecord& record);
  uint64_t WaitEndOfFrame(RoutineRecord& record);
  uint64_t WaitFixedStep(RoutineRecord& record);
  uint64_t WaitCondition(RoutineRecord& record, std::function<bool()> condition);
  uint64_t WaitExternal(RoutineRecord& record);
  void Wake(uint64_t routine_id, uint64_t wait_seq);

  // Delayed calls.
  void ScheduleCall(HandleId component, uint64_t call_id, double due);

  // Frame phases, called by the frame loop in this order.
  void BeginFrame();
  void RunFixedStepWaits();
  void RunDueCalls();
  void RunRoutineWaits();
  void RunEndOfFrameWaits();

  size_t WaitingCount() const;

 private:
  struct Waiter {
    uint64_t routine_id;
    uint64_t wait_seq;
  };
  struct TimedWaiter {
    double due;
    uint64_t frame;  // frame in which the wait began; never resumed in that same frame
    uint64_t order;
    Waiter waiter;
    bool operator>(const TimedWaiter& o) const {
      return due != o.due ? due > o.due : order > o.order;
    }
  };
  struct ConditionWaiter {
    uint64_t frame;
    Waiter waiter;
    std::function<bool()> condition;
  };
  struct DueCall {
    double due;
    uint64_t frame;
    uint64_t order;
    HandleId component;
    uint64_t call_id;
    bool operator>(const DueCall& o) const {
      return due != o.due ? due > o.due : order > o.order;
    }
  };
  using TimedQueue =
      std::priority_queue<TimedWaiter, std::vector<TimedWaiter>, std::greater<TimedWaiter>>;

  uint64_t BeginWait(RoutineRecord& record);
  void Resume(const Waiter& waiter);
  void RunTimed(TimedQueue& queue, double now);
  void RunList(std::vector<Waiter>& list);

  const FrameTime& time_;
  uint64_t last_routine_id_ = 0;
  uint64_t order_ = 0;
  std::unordered_map<uint64_t, RoutineRecord*> records_;
  TimedQueue game_timed_;
  TimedQueue real_timed_;
  std::vector<Waiter> next_frame_;
  std::vector<Waiter> this_frame_;
  std::vector<Waiter> end_of_frame_;
  std::vector<Waiter> fixed_step_;
  std::vector<ConditionWaiter> conditions_;
  std::priority_queue<DueCall, std::vector<DueCall>, std::greater<DueCall>> calls_;
};

}  // namespace engine
