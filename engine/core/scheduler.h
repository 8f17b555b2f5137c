// The engine's timers: delayed calls by method name and the wait lists of routines.
//
// Owned by the Engine; components reach it through their own Invoke / StartRoutine members.
// Every entry holds ids (a component handle and call id, or a routine id and wait number),
// never pointers, so an entry whose owner has gone is skipped when it comes due. Timed waits,
// condition waits and delayed calls are removed when their routine ends or is stopped or the
// call is cancelled, so nothing waits for an hour on behalf of something long gone.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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
  // The record goes, and with it the registration of the wait it was in.
  void RemoveRecord(RoutineRecord& record);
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

  // Delayed calls. ScheduleCall returns the entry's key for CancelCall.
  uint64_t ScheduleCall(HandleId component, uint64_t call_id, double due);
  void CancelCall(double due, uint64_t key);

  // Frame phases, called by the frame loop in this order.
  void BeginFrame();
  void RunFixedStepWaits();
  void RunDueCalls();
  void RunRoutineWaits();
  void RunEndOfFrameWaits();

  size_t WaitingCount() const;
  // Delayed calls still queued.
  size_t PendingCallCount() const { return calls_.size(); }

 private:
  struct Waiter {
    uint64_t routine_id;
    uint64_t wait_seq;
  };
  // Timed entries in due order, ties in the order they were made; erasable by key.
  struct TimedKey {
    double due;
    uint64_t order;
    bool operator<(const TimedKey& o) const {
      return due != o.due ? due < o.due : order < o.order;
    }
  };
  struct TimedWaiter {
    uint64_t frame;  // frame in which the wait began; never resumed in that same frame
    Waiter waiter;
  };
  struct ConditionWaiter {
    uint64_t frame;
    Waiter waiter;
    std::function<bool()> condition;
  };
  struct DueCall {
    uint64_t frame;
    HandleId component;
    uint64_t call_id;
  };
  using TimedQueue = std::map<TimedKey, TimedWaiter>;

  uint64_t BeginWait(RoutineRecord& record);
  void Resume(const Waiter& waiter);
  void RunTimed(TimedQueue& queue, double now);
  void RunList(std::vector<Waiter>& list);
  void RunConditions();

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
  std::map<uint64_t, ConditionWaiter> conditions_;  // by registration order
  std::map<TimedKey, DueCall> calls_;
};

}  // namespace engine
