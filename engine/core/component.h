// Components: the behaviour attached to scene objects.
//
//   class Blinker : public engine::Component {
//    public:
//     void OnCreate() override { RegisterMethod("Blink", [this] { Blink(); }); }
//     void OnFirstFrame() override { InvokeRepeating("Blink", 0.5, 0.5); }
//     void Blink() { ... }
//   };
//   object->AddComponent<Blinker>();
//
// Notifications, in this order for one component:
//   OnCreate       once, when its object is first active in the hierarchy (at once for an
//                  active object, on first activation for one created inactive)
//   OnEnable       each time it becomes enabled on an active object (after OnCreate)
//   OnFirstFrame   once, at the start of the first frame in which it is active and enabled,
//                  before its first OnFixedStep / OnFrame
//   OnFixedStep    0..n times a frame, at the fixed step (0.02 s of game time by default)
//   OnFrame        once a frame while active and enabled
//   OnLateFrame    once a frame, after all OnFrame calls, delayed calls and routines
//   OnDisable      when disabled, deactivated, or before destruction
//   OnAppPause     when the application is paused or resumed (active objects only)
//   OnDestroyed    once, at the end of the frame in which Destroy was asked for
//
// Lifetime: the object owns its components; Destroy() is deferred to the end of the frame.
// Delayed calls and routines belong to their component and die with it. Anything that fires
// later holds a WeakRef (GetWeakRef), never a raw pointer. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace engine {

class Engine;
class GameObject;

class Component {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnFirstFrame() {}
  virtual void OnFixedStep() {}
  virtual void OnFrame() {}
  virtual void OnLateFrame() {}
  virtual void OnDisable() {}
  virtual void OnAppPause(bool /*paused*/) {}
  virtual void OnDestroyed() {}

  // Key fields for the scene dump ("field=value field=value").
  virtual std::string DescribeFields() const { return {}; }
  // Type name for the scene dump and find-by-type logs.
  std::string TypeName() const;

  GameObject* GetGameObject() const { return object_; }
  Engine& GetEngine() const;
  const std::string& ObjectName() const;

  // The frame notifications a component's class overrides (AddComponent works them out from
  // the class). The frame loop visits only the components that have one, so a scene of many
  // passive widgets costs nothing per frame.
  enum FrameSteps : uint8_t {
    kFirstFrameStep = 1,
    kFixedStep = 2,
    kFrameStep = 4,
    kLateFrameStep = 8,
  };

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;
  bool IsDestroyPending() const { return destroy_pending_; }

  template <typename T>
  T* GetComponent() const;

  WeakRef<Component> GetWeakRef() const { return WeakRef<Component>(handle_); }
  template <typename T>
  WeakRef<T> GetWeakRef() const {
    return WeakRef<T>(handle_);
  }
  HandleId handle_id() const { return handle_; }

  // Methods callable by name: delayed calls and messages sent to the object.
  void RegisterMethod(const std::string& name, std::function<void()> method);
  void RegisterMessage(const std::string& name, std::function<void(const std::string&)> method);
  bool HasMethod(const std::string& name) const;
  // Calls a registered method now. Returns false (and logs) when there is none.
  bool CallMethod(const std::string& name, const std::string& argument = {});

  // Delayed calls on game time. A call never fires in the frame that scheduled it.
  void Invoke(const std::string& name, double delay_seconds);
  void InvokeRepeating(const std::string& name, double delay_seconds, double rate_seconds);
  void CancelInvoke();
  void CancelInvoke(const std::string& name);
  bool IsInvoking() const;
  bool IsInvoking(const std::string& name) const;

  // Routines. The first step runs inside StartRoutine. A routine started on an inactive
  // object is not started (as it would be stopped at once) and an invalid handle is returned.
  RoutineHandle StartRoutine(Routine routine, std::string name = {});
  void StopRoutine(const RoutineHandle& handle);
  void StopRoutine(const std::string& name);
  void StopAllRoutines();
  bool IsRunning(const RoutineHandle& handle) const;
  size_t RoutineCount() const { return routines_.size(); }

 protected:
  // For the transform classes: their object keeps them at hand (GameObject::TransformSlot), so
  // that geometry never searches an object's components.
  void MarkAsTransform() { is_transform_ = true; }

 private:
  friend class GameObject;
  friend class Engine;
  friend class Scheduler;

  struct PendingCall {
    uint64_t id;
    std::string name;
    double due;
    double rate;  // <= 0 for a one-shot call
    uint64_t key;  // of its scheduler entry
  };

  // Called by the scheduler when a delayed call comes due.
  void FireCall(uint64_t call_id);
  void StopRecord(RoutineRecord& record);
  void ReapRoutine(RoutineRecord& record);
  void DropCallEntries();  // the scheduler entries of every pending call

  GameObject* object_ = nullptr;
  HandleId handle_;
  size_t live_index_ = 0;  // slot in the engine's component list
  size_t stepping_index_ = 0;  // slot in the engine's list of components with frame steps
  uint8_t frame_steps_ = 0;    // FrameSteps
  bool is_transform_ = false;
  bool enabled_ = true;
  bool created_ = false;       // OnCreate has run
  bool started_ = false;       // OnFirstFrame has run
  bool destroy_pending_ = false;
  bool destroy_requested_ = false;  // Destroy was asked for this component itself
  bool destroy_notified_ = false;   // its destruction notifications have run
  bool enabled_notified_ = false;  // OnEnable sent without a matching OnDisable
  std::unordered_map<std::string, std::function<void(const std::string&)>> methods_;
  std::vector<PendingCall> calls_;
  uint64_t last_call_id_ = 0;
  std::vector<std::unique_ptr<RoutineRecord>> routines_;
};

}  // namespace engine

#include "engine/core/game_object.h"

template <typename T>
T* engine::Component::GetComponent() const {
  return object_->GetComponent<T>();
}
