#include "engine/core/scheduler.h"

#include <utility>

#include "engine/core/component.h"
#include "engine/core/frame_time.h"
#include "engine/core/log.h"

namespace engine {

RoutineRecord* Scheduler::FindRecord(uint64_t id) const {
  auto it = records_.find(id);
  return it == records_.end() ? nullptr : it->second;
}

void Scheduler::Drive(RoutineRecord& record) {
  record.running = true;
  while (!record.stack.empty()) {
    std::coroutine_handle<> current = record.stack.back();
    current.resume();
    if (record.stop_requested) break;
    if (record.stack.back() != current) continue;  // it began awaiting a child: start that
    if (!current.done()) break;                    // a real wait
    record.stack.pop_back();                       // it ended: its parent goes on
  }
  record.running = false;
  if (record.stack.empty() && !record.stop_requested) {
    record.finished = true;
    if (record.top.handle() && record.top.handle().promise().exception) {
      try {
        std::rethrow_exception(record.top.handle().promise().exception);
      } catch (const std::exception& e) {
        Log::Exception(e);
      } catch (...) {
        Log::Error("routine ended with an unknown exception");
      }
    }
  }
  if (record.finished || record.stop_requested) record.owner->ReapRoutine(record);
}

uint64_t Scheduler::BeginWait(RoutineRecord& record) { return ++record.wait_seq; }

uint64_t Scheduler::WaitGameTime(RoutineRecord& record, double seconds) {
  uint64_t seq = BeginWait(record);
  game_timed_.push({time_.time + seconds, time_.frame_count, ++order_, {record.id, seq}});
  return seq;
}

uint64_t Scheduler::WaitRealTime(RoutineRecord& record, double seconds) {
  uint64_t seq = BeginWait(record);
  real_timed_.push(
      {time_.realtime_since_startup + seconds, time_.frame_count, ++order_, {record.id, seq}});
  return seq;
}

uint64_t Scheduler::WaitNextFrame(RoutineRecord& record) {
  uint64_t seq = BeginWait(record);
  next_frame_.push_back({record.id, seq});
  return seq;
}

uint64_t Scheduler::WaitEndOfFrame(RoutineRecord& record) {
  uint64_t seq = BeginWait(record);
  end_of_frame_.push_back({record.id, seq});
  return seq;
}

uint64_t Scheduler::WaitFixedStep(RoutineRecord& record) {
  uint64_t seq = BeginWait(record);
  fixed_step_.push_back({record.id, seq});
  return seq;
}

uint64_t Scheduler::WaitCondition(RoutineRecord& record, std::function<bool()> condition) {
  uint64_t seq = BeginWait(record);
  conditions_.push_back({time_.frame_count, {record.id, seq}, std::move(condition)});
  return seq;
}

uint64_t Scheduler::WaitExternal(RoutineRecord& record) { return BeginWait(record); }

void Scheduler::Wake(uint64_t routine_id, uint64_t wait_seq) { Resume({routine_id, wait_seq}); }

void Scheduler::Resume(const Waiter& waiter) {
  RoutineRecord* record = FindRecord(waiter.routine_id);
  if (record == nullptr || record->wait_seq != waiter.wait_seq || record->running ||
      record->stop_requested || record->finished) {
    return;
  }
  ++record->wait_seq;  // this wait is used up; a second wake-up for it does nothing
  Drive(*record);
}

void Scheduler::ScheduleCall(HandleId component, uint64_t call_id, double due) {
  calls_.push({due, time_.frame_count, ++order_, component, call_id});
}

void Scheduler::BeginFrame() {
  this_frame_.clear();
  std::swap(this_frame_, next_frame_);
}

void Scheduler::RunList(std::vector<Waiter>& list) {
  std::vector<Waiter> run;
  std::swap(run, list);
  for (const Waiter& w : run) Resume(w);
}

void Scheduler::RunFixedStepWaits() { RunList(fixed_step_); }

void Scheduler::RunEndOfFrameWaits() { RunList(end_of_frame_); }

void Scheduler::RunTimed(TimedQueue& queue, double now) {
  std::vector<TimedWaiter> later;  // due, but began this frame
  std::vector<Waiter> due;
  while (!queue.empty() && queue.top().due <= now + kTimeEpsilon) {
    if (queue.top().frame >= time_.frame_count) {
      later.push_back(queue.top());
    } else {
      due.push_back(queue.top().waiter);
    }
    queue.pop();
  }
  for (auto& w : later) queue.push(w);
  for (const Waiter& w : due) Resume(w);
}

void Scheduler::RunRoutineWaits() {
  RunList(this_frame_);
  RunTimed(game_timed_, time_.time);
  RunTimed(real_timed_, time_.realtime_since_startup);
  if (!conditions_.empty()) {
    std::vector<ConditionWaiter> waiting;
    std::swap(waiting, conditions_);
    std::vector<ConditionWaiter> keep;
    for (auto& c : waiting) {
      RoutineRecord* record = FindRecord(c.waiter.routine_id);
      if (record == nullptr || record->wait_seq != c.waiter.wait_seq) continue;  // gone
      if (c.frame >= time_.frame_count || !c.condition()) {
        keep.push_back(std::move(c));
        continue;
      }
      Resume(c.waiter);
    }
    // Conditions registered while resuming went into conditions_; keep both.
    for (auto& c : keep) conditions_.push_back(std::move(c));
  }
}

void Scheduler::RunDueCalls() {
  std::vector<DueCall> due;
  std::vector<DueCall> later;  // due, but scheduled during this frame
  while (!calls_.empty() && calls_.top().due <= time_.time + kTimeEpsilon) {
    (calls_.top().frame >= time_.frame_count ? later : due).push_back(calls_.top());
    calls_.pop();
  }
  for (const DueCall& call : later) calls_.push(call);
  for (const DueCall& call : due) {
    Component* component = WeakRef<Component>(call.component).Get();
    if (component == nullptr) continue;
    component->FireCall(call.call_id);
  }
}

size_t Scheduler::WaitingCount() const {
  return game_timed_.size() + real_timed_.size() + next_frame_.size() + this_frame_.size() +
         end_of_frame_.size() + fixed_step_.size() + conditions_.size();
}

}  // namespace engine
