// The engine: one instance, one main thread. It owns the clock, the scenes, the scheduler of
// delayed calls and routines, the resources, and the services the layers above core give it
// (EngineOptions::services; engine/engine.h makes the usual set).
//
//   engine::EngineOptions options;
//   options.services = engine::MakePlatformServices;      // engine/engine.h
//   engine::Engine engine(options);                         // virtual time (tests)
//   engine.RegisterScene("Main", 1, BuildMainScene);
//   engine.LoadScene("Main");
//   engine.Advance(5.0);                                    // 150 frames at 30 fps, no sleeping
//
// Frame order (one call of Step()):
//   1. frame-start hooks (input)
//   2. OnFirstFrame for components that are active and enabled and have not had it
//   3. fixed steps, 0..n: OnFixedStep for each component, then routines waiting for it
//   4. OnFrame
//   5. due delayed calls
//   6. routine resumptions: next frame, game-time and real-time waits, conditions
//   7. main-thread hand-offs (PostToMain)
//   8. OnLateFrame
//   9. end-of-frame routine resumptions, then frame-end hooks
//  10. destruction of what was destroyed during the frame
//  11. a requested scene load: scene-change hooks, then the old scene is unloaded and the new
//      one built
// Objects and components created during a frame take part from the next frame on; their
// OnCreate and OnEnable run when they are made (or, inside a CreationBatch, when the batch
// closes, so that a scene builder can set fields first).
//
// Lifetime and threading: everything here is main-thread only except PostToMain. Destroying
// the Engine destroys every scene with the usual notifications.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/engine_services.h"
#include "engine/core/frame_time.h"
#include "engine/core/game_object.h"
#include "engine/core/main_queue.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/scheduler.h"
#include "engine/core/worker_pool.h"

namespace engine {

struct SystemInfoValues;

struct EngineOptions {
  bool virtual_time = true;
  int target_frame_rate = 30;
  // Persistent data folder; empty: the per-user default folder.
  std::filesystem::path data_folder;
  // Machine facts; null: probed from this machine.
  std::shared_ptr<const SystemInfoValues> system_info;
  std::optional<uint32_t> random_seed;
  // Worker jobs run at once inside PostToWorker (deterministic unit tests); unset: threads.
  std::optional<bool> run_worker_jobs_inline;
  // Carries the web requests; null: a CurlTransport made on first use.
  std::shared_ptr<Transport> transport;
  // Makes the services above core from these options (engine::MakePlatformServices in
  // engine/engine.h). Null: an engine of core alone, whose service accessors must not be used.
  EngineServicesFactory services;
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this process, or null when none exists.
  static Engine* Current();

  // --- time ---
  const FrameTime& Time() const { return time_; }
  Clock& clock() { return *clock_; }
  VirtualClock* virtual_clock() { return virtual_clock_; }  // null in real time
  void SetTargetFrameRate(int fps);
  void SetTimeScale(double scale);          // refused (logged) below 0
  void SetFixedDeltaTime(double seconds);   // refused (logged) at 0 or below

  // --- running frames ---
  void Step();                     // one frame; on virtual time it first moves the clock a frame on
  void RunFrames(int count);       // virtual time
  void Advance(double seconds);    // virtual time: frames at the target rate for `seconds`
  // Real time: frames paced to the target rate until Quit() or `max_seconds` (<= 0: no limit).
  void RunRealTime(double max_seconds);
  void Quit();
  bool QuitRequested() const;

  // --- objects ---
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  GameObject* Instantiate(const std::string& template_name, GameObject* parent = nullptr);
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  // The root of `object` moves to the scene that survives scene loads.
  void KeepAcrossLoads(GameObject* object);
  // First active object with this name, active scene first, then the kept objects.
  GameObject* FindObject(const std::string& name) const;
  // Components (enabled or not) on active objects, in creation order.
  template <typename T>
  T* FindComponent() const;
  template <typename T>
  std::vector<T*> FindComponents() const;

  // Defers OnCreate / OnEnable of everything made while it lives to its end.
  class CreationBatch {
   public:
    explicit CreationBatch(Engine& engine);
    ~CreationBatch();
    CreationBatch(const CreationBatch&) = delete;
    CreationBatch& operator=(const CreationBatch&) = delete;

   private:
    Engine& engine_;
  };

  // --- scenes ---
  void RegisterScene(const std::string& name, int build_index, SceneBuilder builder);
  bool HasScene(const std::string& name) const;
  // Takes effect after the current frame (or at the next Step() between frames).
  void LoadScene(const std::string& name);
  void LoadScene(int build_index);
  // Builds a scene at once; for start-up before the first frame. Asked for inside a frame
  // (or by a scene builder) it is deferred to the end of the frame, as LoadScene.
  void LoadSceneNow(const std::string& name);
  const std::string& ActiveSceneName() const { return active_scene_->Name(); }
  Scene& ActiveScene() { return *active_scene_; }
  Scene& KeptScene() { return *kept_scene_; }
  std::string PendingSceneLoad() const { return pending_scene_; }

  // --- application ---
  void SetPaused(bool paused);
  bool Paused() const { return paused_; }

  // --- threads ---
  void PostToMain(std::function<void()> task) { main_queue_.Post(std::move(task)); }
  // Work that must not stall a frame; see worker_pool.h.
  void PostToWorker(std::function<void()> job) { workers_.Post(std::move(job)); }
  bool IsMainThread() const { return std::this_thread::get_id() == main_thread_; }

  // --- subsystems ---
  // kSceneChange runs before the active scene is unloaded: when a scene load takes effect, and
  // when the engine ends.
  enum class Hook { kFrameStart, kFrameEnd, kSceneChange };
  void AddFrameHook(Hook hook, std::function<void()> fn);
  Scheduler& scheduler() { return scheduler_; }
  Resources& resources() { return resources_; }

  // --- platform services (given by EngineOptions::services; see engine_services.h) ---
  Application& App();
  Settings& settings();
  Reachability& reachability();
  Random& random() { return random_; }
  const SystemInfo& system_info() const;
  // Completions reach the main thread through PostToMain. Main thread only.
  const std::shared_ptr<Transport>& transport();
  bool HasServices() const { return services_ != nullptr; }

  // Text tree of the loaded scenes: objects, active flags, components and their fields.
  std::string DumpScenes() const;

 private:
  friend class GameObject;
  friend class Component;

  void Frame(double delta);
  void RunStartPhase();
  void RunHooks(std::vector<std::function<void()>>& hooks);
  template <typename Fn>
  void ForEachActive(uint8_t step, Fn&& fn);
  void RunDestruction();
  void ApplySceneLoad();
  void DestroyObjectNow(GameObject* object);
  void NotifyDestroyTree(GameObject* object);
  void NotifyDestroyComponent(Component* component);
  void UnloadScene(Scene& scene);
  void BuildScene(const std::string& name);
  void OnComponentAttached(Component* component);
  void OnComponentGone(Component* component);
  void CreateComponent(Component* component);  // OnCreate + OnEnable as its state allows
  void ActivateComponent(Component* component);
  void DeactivateComponent(Component* component);
  void PlaceRoot(std::unique_ptr<GameObject> object, Scene& scene);
  EngineServices& Services() const;

  struct SceneEntry {
    std::string name;
    int build_index;
    SceneBuilder builder;
  };

  std::unique_ptr<Clock> clock_;
  VirtualClock* virtual_clock_ = nullptr;
  FrameTime time_;
  double last_frame_clock_ = 0.0;
  Scheduler scheduler_{time_};
  Resources resources_;
  MainThreadQueue main_queue_;
  std::thread::id main_thread_;
  WorkerPool workers_;  // after main_queue_: joined before it goes
  std::unique_ptr<EngineServices> services_;  // destroyed by ~Engine, before the two above
  std::atomic<bool> quit_{false};             // an engine without services
  Random random_;
  bool paused_ = false;

  std::vector<SceneEntry> scene_table_;
  std::unique_ptr<Scene> active_scene_;
  std::unique_ptr<Scene> kept_scene_;
  Scene* building_scene_ = nullptr;
  std::string pending_scene_;

  std::vector<Component*> live_;  // every attached component, creation order; null when gone
  size_t live_holes_ = 0;
  // The components with a fixed, frame or late-frame step, creation order; null when gone.
  std::vector<Component*> stepping_;
  size_t stepping_holes_ = 0;
  // Components with any frame step that have not had their first frame, creation order.
  std::vector<HandleId> unstarted_;
  int batch_depth_ = 0;
  std::vector<HandleId> batch_pending_;
  std::vector<HandleId> destroy_objects_;
  std::vector<HandleId> destroy_components_;
  std::vector<std::function<void()>> frame_start_hooks_;
  std::vector<std::function<void()>> frame_end_hooks_;
  std::vector<std::function<void()>> scene_change_hooks_;
  bool in_frame_ = false;
  bool building_ = false;  // a scene builder runs
};

template <typename T>
T* Engine::FindComponent() const {
  for (Component* c : live_) {
    if (c == nullptr || c->IsDestroyPending()) continue;
    if (!c->GetGameObject()->ActiveInHierarchy()) continue;
    if (auto* t = dynamic_cast<T*>(c)) return t;
  }
  return nullptr;
}

template <typename T>
std::vector<T*> Engine::FindComponents() const {
  std::vector<T*> out;
  for (Component* c : live_) {
    if (c == nullptr || c->IsDestroyPending()) continue;
    if (!c->GetGameObject()->ActiveInHierarchy()) continue;
    if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
  }
  return out;
}

}  // namespace engine
