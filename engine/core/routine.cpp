/*
 * Connects coroutines to the scheduler. A started routine and the children it awaits share one
 * RoutineRecord, reached through the promise; awaiting a child pushes it on the record's stack,
 * while the other awaiters register a wait with the record's scheduler.
 */
#include "engine/core/routine.h"

#include "engine/core/scheduler.h"

namespace engine {

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    // Emptying the source leaves one owner, so the frame is destroyed once.
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

void Routine::await_suspend(Handle parent) {
  RoutineRecord* record = parent.promise().record;
  // The child needs the record before it runs, since its own waits find the scheduler through it.
  handle_.promise().record = record;
  // The scheduler's trampoline sees a new innermost routine and starts it; no nested resume.
  record->stack.push_back(handle_);
}

void Routine::await_resume() {
  // Runs in the parent once the child has ended, so a child's exception surfaces at the parent's
  // co_await. An empty Routine also comes here, without a handle.
  if (handle_ && handle_.promise().exception) {
    std::rethrow_exception(std::exchange(handle_.promise().exception, nullptr));
  }
}

RoutineWaker RoutineWaker::ForSuspending(Routine::Handle suspending) {
  RoutineRecord& record = *suspending.promise().record;
  RoutineWaker waker;
  waker.scheduler_ = record.scheduler;
  waker.routine_id_ = record.id;
  // Starting this wait makes wakers from the routine's earlier waits stale.
  waker.wait_seq_ = record.scheduler->WaitExternal(record);
  return waker;
}

void RoutineWaker::Wake() const {
  if (scheduler_ != nullptr) scheduler_->Wake(routine_id_, wait_seq_);
}

void WaitSeconds::await_suspend(Routine::Handle h) {
  RoutineRecord& record = *h.promise().record;
  record.scheduler->WaitGameTime(record, seconds_);
}

void WaitRealSeconds::await_suspend(Routine::Handle h) {
  RoutineRecord& record = *h.promise().record;
  record.scheduler->WaitRealTime(record, seconds_);
}

void NextFrame::await_suspend(Routine::Handle h) {
  RoutineRecord& record = *h.promise().record;
  record.scheduler->WaitNextFrame(record);
}

void EndOfFrame::await_suspend(Routine::Handle h) {
  RoutineRecord& record = *h.promise().record;
  record.scheduler->WaitEndOfFrame(record);
}

void NextFixedStep::await_suspend(Routine::Handle h) {
  RoutineRecord& record = *h.promise().record;
  record.scheduler->WaitFixedStep(record);
}

void WaitUntil::await_suspend(Routine::Handle h) {
  RoutineRecord& record = *h.promise().record;
  record.scheduler->WaitCondition(record, condition_);
}

}  // namespace engine
