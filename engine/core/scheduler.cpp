/*
 * Decides when waiting routines and delayed calls run. Each wait takes a new number from its
 * record and is stored as routine id plus number in the list for its kind. Running a list passes
 * these pairs to Resume, which drops those that no longer match and lets Drive run the others up
 * to their next wait or their end. BeginFrame has to come before RunRoutineWaits, as it moves the
 * next-frame waits into the list that is run. Timed waits, conditions and calls carry the frame
 * they began in and are not served in that frame.
 */
#include "engine/core/scheduler.h"

#include <utility>

#include "engine/core/component.h"
#include "engine/core/frame_time.h"
#include "engine/core/guarded.h"
#include "engine/core/log.h"

namespace engine {

RoutineRecord* Scheduler::FindRecord(uint64_t id) const {
  auto it = records_.find(id);
  return it == records_.end() ? nullptr : it->second;
}

// Runs a routine and its children from one loop, without nesting resumes. If P awaits C, the stack
// goes from [P] to [P, C] and the loop resumes C; when C ends it is popped, and P is resumed after
// its co_await.
void Scheduler::Drive(RoutineRecord& record) {
  record.running = true;
  while (!record.stack.empty()) {
    std::coroutine_handle<> current = record.stack.back();
    current.resume();
    // Checked before anything else, so a stop requested during this step starts neither a child
    // nor the waiting parent.
    if (record.stop_requested) break;
    if (record.stack.back() != current) continue;  // it began awaiting a child: start that
    if (!current.done()) break;                    // a real wait
    record.stack.pop_back();                       // it ended: its parent goes on
  }
  record.running = false;
  if (record.stack.empty() && !record.stop_requested) {
    record.finished = true;
    // A child's exception was rethrown into its parent, so only one that no routine in the chain
    // caught is left here.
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
  // The owner holds the record and may free it here, so nothing may use the record afterwards.
  if (record.finished || record.stop_requested) record.owner->ReapRoutine(record);
}

// Takes out the entry of the current wait along with the record. Next-frame, end-of-frame and
// fixed-step waits do not set wait_list; their entries stay behind and Resume drops them when the
// id is not found.
void Scheduler::RemoveRecord(RoutineRecord& record) {
  switch (std::exchange(record.wait_list, RoutineRecord::WaitList::kNone)) {
    case RoutineRecord::WaitList::kGameTime:
      game_timed_.erase({record.wait_due, record.wait_order});
      break;
    case RoutineRecord::WaitList::kRealTime:
      real_timed_.erase({record.wait_due, record.wait_order});
      break;
    case RoutineRecord::WaitList::kCondition:
      conditions_.erase(record.wait_order);
      break;
    case RoutineRecord::WaitList::kNone:
      break;
  }
  records_.erase(record.id);
}

uint64_t Scheduler::BeginWait(RoutineRecord& record) { return ++record.wait_seq; }

uint64_t Scheduler::WaitGameTime(RoutineRecord& record, double seconds) {
  uint64_t seq = BeginWait(record);
  record.wait_list = RoutineRecord::WaitList::kGameTime;
  // At game time 10.0 a wait of 0.5 is due at 10.5. The order number keeps waits with the same due
  // time apart as keys.
  record.wait_due = time_.time + seconds;
  record.wait_order = ++order_;
  game_timed_.emplace(TimedKey{record.wait_due, record.wait_order},
                      TimedWaiter{time_.frame_count, {record.id, seq}});
  return seq;
}

uint64_t Scheduler::WaitRealTime(RoutineRecord& record, double seconds) {
  uint64_t seq = BeginWait(record);
  record.wait_list = RoutineRecord::WaitList::kRealTime;
  record.wait_due = time_.realtime_since_startup + seconds;
  record.wait_order = ++order_;
  real_timed_.emplace(TimedKey{record.wait_due, record.wait_order},
                      TimedWaiter{time_.frame_count, {record.id, seq}});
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
  record.wait_list = RoutineRecord::WaitList::kCondition;
  record.wait_order = ++order_;
  conditions_.emplace(record.wait_order,
                      ConditionWaiter{time_.frame_count, {record.id, seq}, std::move(condition)});
  return seq;
}

// Puts nothing in a list, so only a waker holding the returned number can end this wait.
uint64_t Scheduler::WaitExternal(RoutineRecord& record) { return BeginWait(record); }

void Scheduler::Wake(uint64_t routine_id, uint64_t wait_seq) { Resume({routine_id, wait_seq}); }

void Scheduler::Resume(const Waiter& waiter) {
  RoutineRecord* record = FindRecord(waiter.routine_id);
  // A wake-up that arrives while the routine is still running is dropped, not kept for later.
  if (record == nullptr || record->wait_seq != waiter.wait_seq || record->running ||
      record->stop_requested || record->finished) {
    return;
  }
  // With wait 3 used up the number becomes 4 and the next wait gets 5, so a repeated wake-up for 3
  // matches nothing.
  ++record->wait_seq;  // this wait is used up; a second wake-up for it does nothing
  record->wait_list = RoutineRecord::WaitList::kNone;  // its entry was taken out already
  Drive(*record);
}

uint64_t Scheduler::ScheduleCall(HandleId component, uint64_t call_id, double due) {
  const uint64_t key = ++order_;
  calls_.emplace(TimedKey{due, key}, DueCall{time_.frame_count, component, call_id});
  // CancelCall needs this key together with the same due time, as the two form the entry's key.
  return key;
}

void Scheduler::CancelCall(double due, uint64_t key) { calls_.erase({due, key}); }

void Scheduler::BeginFrame() {
  // Emptied before the swap, so no old entries end up in the list that collects waits for the next
  // frame.
  this_frame_.clear();
  std::swap(this_frame_, next_frame_);
}

void Scheduler::RunList(std::vector<Waiter>& list) {
  std::vector<Waiter> run;
  // A resumed routine that waits on the same list again lands in the emptied list and runs next
  // time, so a routine looping on NextFixedStep advances once per call.
  std::swap(run, list);
  for (const Waiter& w : run) Resume(w);
}

void Scheduler::RunFixedStepWaits() { RunList(fixed_step_); }

void Scheduler::RunEndOfFrameWaits() { RunList(end_of_frame_); }

void Scheduler::RunTimed(TimedQueue& queue, double now) {
  std::vector<Waiter> due;
  for (auto it = queue.begin(); it != queue.end() && it->first.due <= now + kTimeEpsilon;) {
    // A wait of 0 seconds is due at once but still resumes no earlier than the next frame.
    if (it->second.frame >= time_.frame_count) {
      ++it;  // due, but began this frame
      continue;
    }
    // Collected first and resumed after the scan, because a resumed routine may add or remove
    // queue entries while the iterator is in use.
    due.push_back(it->second.waiter);
    it = queue.erase(it);
  }
  for (const Waiter& w : due) Resume(w);
}

void Scheduler::RunRoutineWaits() {
  RunList(this_frame_);
  RunTimed(game_timed_, time_.time);
  RunTimed(real_timed_, time_.realtime_since_startup);
  RunConditions();
}

void Scheduler::RunConditions() {
  if (conditions_.empty()) return;
  // Those registered while resuming wait for the next frame; look each one up afresh, as a
  // resumed routine may stop others.
  std::vector<uint64_t> keys;
  keys.reserve(conditions_.size());
  for (const auto& [key, waiter] : conditions_) keys.push_back(key);
  for (uint64_t key : keys) {
    auto it = conditions_.find(key);
    if (it == conditions_.end() || it->second.frame >= time_.frame_count) continue;
    const Waiter waiter = it->second.waiter;
    RoutineRecord* record = FindRecord(waiter.routine_id);
    if (record == nullptr || record->wait_seq != waiter.wait_seq) {
      conditions_.erase(it);  // gone
      continue;
    }
    // Copied because the condition may stop its own routine, which would erase the stored function
    // while it runs.
    std::function<bool()> condition = it->second.condition;
    bool met = false;
    if (!Guarded([&] { met = condition(); })) {
      // A faulty condition ends its own routine, as an exception inside the routine would.
      record->owner->StopRecord(*record);
      continue;
    }
    if (!met) continue;
    // Erased by key, since the condition may have changed the map and left the iterator invalid.
    // It must go before Resume, which clears wait_list and so forgets the entry.
    conditions_.erase(key);
    Resume(waiter);
  }
}

void Scheduler::RunDueCalls() {
  std::vector<DueCall> due;
  for (auto it = calls_.begin(); it != calls_.end() && it->first.due <= time_.time + kTimeEpsilon;) {
    if (it->second.frame >= time_.frame_count) {
      ++it;  // due, but scheduled during this frame
      continue;
    }
    due.push_back(it->second);
    it = calls_.erase(it);
  }
  for (const DueCall& call : due) {
    // Looked up for each call, as an earlier call in the batch may have destroyed the component.
    Component* component = WeakRef<Component>(call.component).Get();
    if (component == nullptr) continue;
    component->FireCall(call.call_id);
  }
}

// Leaves out waits on a waker, which have no list entry, and delayed calls. Entries of ended
// routines count until their list is run.
size_t Scheduler::WaitingCount() const {
  return game_timed_.size() + real_timed_.size() + next_frame_.size() + this_frame_.size() +
         end_of_frame_.size() + fixed_step_.size() + conditions_.size();
}

}  // namespace engine
