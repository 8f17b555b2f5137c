/*
 * Runs a component's named methods, delayed calls and routines, and takes them down with it. A
 * delayed call is kept twice, as a PendingCall here and as a scheduler entry; FireCall turns the
 * entry's id back into a name and goes through CallMethod. A routine's record is owned by
 * routines_ while the scheduler is handed a plain pointer, so a record must leave the scheduler
 * before it is destroyed.
 */
#include "engine/core/component.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/guarded.h"
#include "engine/core/log.h"

namespace engine {

Component::Component() : handle_(HandleTable::Instance().Register(this)) {}

Component::~Component() {
  HandleTable::Instance().Unregister(handle_);
  // Frames go first (their locals may still refer to the component's members).
  for (auto& record : routines_) {
    // Marking every record before the clear makes the stop methods skip them if a frame's
    // destructor calls one.
    record->stop_requested = true;
    record->scheduler->RemoveRecord(*record);
  }
  routines_.clear();
  DropCallEntries();
}

void Component::DropCallEntries() {
  // The engine is reached through the object, so without one there is no scheduler to ask.
  if (calls_.empty() || object_ == nullptr) return;
  Scheduler& scheduler = GetEngine().scheduler();
  for (const PendingCall& call : calls_) scheduler.CancelCall(call.due, call.key);
}

std::string Component::TypeName() const {
  int status = 0;
  const char* mangled = typeid(*this).name();
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled != nullptr) ? demangled : mangled;
  // The demangled text is a malloc buffer that the caller must free; on failure it is null, which
  // free accepts.
  std::free(demangled);
  return name;
}

Engine& Component::GetEngine() const { return object_->GetEngine(); }

const std::string& Component::ObjectName() const { return object_->Name(); }

bool Component::IsActiveAndEnabled() const {
  return enabled_ && object_ != nullptr && object_->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The new flag is kept even when no notification is due yet. enabled_notified_ pairs the two, so
  // OnDisable runs here only after an enable was notified.
  if (!created_ || object_ == nullptr || !object_->ActiveInHierarchy()) return;
  if (enabled && !enabled_notified_) {
    enabled_notified_ = true;
    Guarded([this] { OnEnable(); });
  } else if (!enabled && enabled_notified_) {
    enabled_notified_ = false;
    Guarded([this] { OnDisable(); });
  }
}

void Component::RegisterMethod(const std::string& name, std::function<void()> method) {
  // Wrapped to ignore the argument, so both kinds share one table; registering a name again
  // replaces the earlier method.
  methods_[name] = [m = std::move(method)](const std::string&) { m(); };
}

void Component::RegisterMessage(const std::string& name,
                                std::function<void(const std::string&)> method) {
  methods_[name] = std::move(method);
}

bool Component::HasMethod(const std::string& name) const { return methods_.count(name) != 0; }

bool Component::CallMethod(const std::string& name, const std::string& argument) {
  auto it = methods_.find(name);
  if (it == methods_.end()) {
    Log::Error("Trying to call method " + TypeName() + "." + name + ": no such method");
    return false;
  }
  auto method = it->second;  // the method may register or remove methods
  Guarded([&] { method(argument); });  // as for any notification: logged, the frame goes on
  // True means the method was found, even if it failed while running.
  return true;
}

void Component::Invoke(const std::string& name, double delay_seconds) {
  // A rate of 0 marks a one-time call, which FireCall erases instead of scheduling again.
  InvokeRepeating(name, delay_seconds, 0.0);
}

void Component::InvokeRepeating(const std::string& name, double delay_seconds,
                                double rate_seconds) {
  Engine& engine = GetEngine();
  // A negative delay counts as none: at time 10, a delay of -2 is due at 10.
  const double due = engine.Time().time + std::max(0.0, delay_seconds);
  const uint64_t id = ++last_call_id_;
  const uint64_t key = engine.scheduler().ScheduleCall(handle_, id, due);
  calls_.push_back({id, name, due, rate_seconds, key});
}

void Component::CancelInvoke() {
  // Must come before the clear, since the due times and keys needed to cancel are in calls_.
  DropCallEntries();
  calls_.clear();
}

void Component::CancelInvoke(const std::string& name) {
  Scheduler& scheduler = GetEngine().scheduler();
  std::erase_if(calls_, [&](const PendingCall& c) {
    if (c.name != name) return false;
    scheduler.CancelCall(c.due, c.key);
    return true;
  });
}

bool Component::IsInvoking() const { return !calls_.empty(); }

bool Component::IsInvoking(const std::string& name) const {
  return std::any_of(calls_.begin(), calls_.end(),
                     [&](const PendingCall& c) { return c.name == name; });
}

void Component::FireCall(uint64_t call_id) {
  if (destroy_pending_) return;
  auto it = std::find_if(calls_.begin(), calls_.end(),
                         [&](const PendingCall& c) { return c.id == call_id; });
  if (it == calls_.end()) return;  // cancelled
  // Copied because the erase below, or the method itself, can invalidate the entry.
  const std::string name = it->name;
  if (it->rate > 0) {
    // Counts from the due time, not from now, so lateness doesn't add up: due 2.0 at rate 0.5 and
    // fired at 2.1, the next is due at 2.5. Scheduling before the call lets the method cancel its
    // own repeat.
    it->due += it->rate;
    it->key = GetEngine().scheduler().ScheduleCall(handle_, call_id, it->due);
  } else {
    calls_.erase(it);
  }
  CallMethod(name);
}

RoutineHandle Component::StartRoutine(Routine routine, std::string name) {
  if (!routine.handle() || object_ == nullptr || !object_->ActiveInHierarchy() ||
      destroy_pending_) {
    return {};
  }
  Scheduler& scheduler = GetEngine().scheduler();
  auto record = std::make_unique<RoutineRecord>();
  record->id = scheduler.NewRoutineId();
  record->name = std::move(name);
  record->scheduler = &scheduler;
  record->owner = this;
  record->top = std::move(routine);
  record->top.handle().promise().record = record.get();
  record->stack.push_back(record->top.handle());
  RoutineRecord& ref = *record;
  // Taken before the first step, after which the record may be gone.
  const RoutineHandle handle{handle_, ref.id};
  scheduler.AddRecord(record.get());
  routines_.push_back(std::move(record));
  scheduler.Drive(ref);  // may reap the record when the routine ends in its first step
  return handle;
}

void Component::StopRecord(RoutineRecord& record) {
  // A routine that stops itself is still executing in its frame, so the frame can't be destroyed
  // here.
  if (record.running) {
    record.stop_requested = true;  // reaped by Drive once it suspends
    return;
  }
  record.stop_requested = true;
  ReapRoutine(record);
}

void Component::ReapRoutine(RoutineRecord& record) {
  record.scheduler->RemoveRecord(record);
  auto it = std::find_if(routines_.begin(), routines_.end(),
                         [&](const auto& r) { return r.get() == &record; });
  if (it == routines_.end()) return;
  // Taken out of the list before it is destroyed, so a destructor that stops other routines never
  // changes the list in the middle of this erase.
  std::unique_ptr<RoutineRecord> doomed = std::move(*it);
  routines_.erase(it);
  doomed.reset();  // destroys the frames; their destructors may stop other routines
}

void Component::StopRoutine(const RoutineHandle& handle) {
  // A handle made by another component is ignored.
  if (!(handle.owner == handle_)) return;
  for (auto& r : routines_) {
    if (r->id == handle.id) {
      StopRecord(*r);
      return;
    }
  }
}

// Stopping one routine destroys its frame, whose destructors may stop others, so look the
// next one up afresh each time instead of holding pointers.
void Component::StopRoutine(const std::string& name) {
  for (;;) {
    auto it = std::find_if(routines_.begin(), routines_.end(), [&](const auto& r) {
      // A running routine stays listed after its stop request; without the flag test this loop
      // would find it forever.
      return r->name == name && !r->stop_requested;
    });
    if (it == routines_.end()) return;
    StopRecord(**it);
  }
}

void Component::StopAllRoutines() {
  for (;;) {
    auto it = std::find_if(routines_.begin(), routines_.end(),
                           [](const auto& r) { return !r->stop_requested; });
    if (it == routines_.end()) return;
    StopRecord(**it);
  }
}

bool Component::IsRunning(const RoutineHandle& handle) const {
  if (!(handle.owner == handle_)) return false;
  return std::any_of(routines_.begin(), routines_.end(), [&](const auto& r) {
    // A routine asked to stop no longer counts as running, even while its frame still exists.
    return r->id == handle.id && !r->stop_requested && !r->finished;
  });
}

}  // namespace engine
