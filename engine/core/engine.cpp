#include "engine/core/engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/core/guarded.h"
#include "engine/core/log.h"

namespace engine {

namespace {
Engine* g_current = nullptr;
// A stalled frame (a long disk write, a debugger) does not turn into one huge time step.
constexpr double kMaxDeltaTime = 1.0 / 3.0;
}  // namespace

Engine* Engine::Current() { return g_current; }

// Services are made last because their factory receives this engine: the clock, both scenes and
// Current() are usable by then.
Engine::Engine(EngineOptions options)
    : main_thread_(std::this_thread::get_id()),
      workers_(2, options.run_worker_jobs_inline.value_or(false)),
      random_(options.random_seed ? Random(*options.random_seed) : Random()) {
  assert(g_current == nullptr && "one engine per process");
  g_current = this;
  Log::PrepareStackTraces();
  if (options.virtual_time) {
    auto clock = std::make_unique<VirtualClock>();
    // Plain view of the clock that clock_ owns; it stays null in real time, which is how Step()
    // tells the two modes apart.
    virtual_clock_ = clock.get();
    clock_ = std::move(clock);
  } else {
    clock_ = std::make_unique<RealClock>();
  }
  time_.target_frame_rate = options.target_frame_rate > 0 ? options.target_frame_rate : 30;
  time_.unix_time = clock_->UnixTime();
  last_frame_clock_ = clock_->Now();
  active_scene_ = std::make_unique<Scene>("", -1);
  kept_scene_ = std::make_unique<Scene>("KeptAcrossLoads", -1);
  if (options.services) services_ = options.services(*this, options);
}

Engine::~Engine() {
  RunHooks(scene_change_hooks_);
  RunDestruction();
  // Both scenes stand until both are unloaded, so a destruction notification of either can
  // still look objects up; what those notifications create goes in a further round.
  for (int round = 0; round < 8; ++round) {
    if (active_scene_->roots_.empty() && kept_scene_->roots_.empty()) break;
    UnloadScene(*active_scene_);
    UnloadScene(*kept_scene_);
  }
  active_scene_->roots_.clear();
  kept_scene_->roots_.clear();
  if (services_ != nullptr) {
    services_->Shutdown();
    services_.reset();
  }
  g_current = nullptr;
}

// The accessors below return references and have no way to report a missing service, so a
// core-only engine stops here with a logged reason.
EngineServices& Engine::Services() const {
  if (services_ == nullptr) {
    Log::Error("this engine was made without services (EngineOptions::services)");
    std::abort();
  }
  return *services_;
}

Application& Engine::App() { return Services().App(); }
Settings& Engine::settings() { return Services().SettingsStore(); }
Reachability& Engine::reachability() { return Services().NetworkReachability(); }
const SystemInfo& Engine::system_info() const { return Services().MachineInfo(); }

const std::shared_ptr<Transport>& Engine::transport() {
  assert(IsMainThread());
  return Services().NetworkTransport();
}

// With services, the quit flag lives in them; quit_ serves a core-only engine. QuitRequested()
// makes the same choice, so both use the same flag.
void Engine::Quit() {
  if (services_ != nullptr) {
    services_->Quit();
  } else {
    quit_ = true;
  }
}

bool Engine::QuitRequested() const {
  return services_ != nullptr ? services_->QuitRequested() : quit_.load();
}

// The rate is a divisor in Step(), Advance() and RunRealTime(), so zero and negative values become
// 30.
void Engine::SetTargetFrameRate(int fps) { time_.target_frame_rate = fps > 0 ? fps : 30; }

void Engine::SetFixedDeltaTime(double seconds) {
  // A step of zero (or not a number) would never catch up with the game time.
  if (!(seconds > 0.0) || !std::isfinite(seconds)) {
    Log::Error("fixed step of " + std::to_string(seconds) + " s refused: it must be above 0");
    return;
  }
  // Frame() reads the step anew on each turn of its fixed loop, so a change made in OnFixedStep
  // already counts for the next step of the same frame.
  time_.fixed_delta_time = seconds;
}

void Engine::SetTimeScale(double scale) {
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // too. A scale of 0 is valid: game time stands still while unscaled time runs on.
  if (!(scale >= 0.0) || !std::isfinite(scale)) {
    Log::Error("time scale of " + std::to_string(scale) + " refused: it must be 0 or above");
    return;
  }
  time_.time_scale = scale;
}

// --- frames ---

void Engine::Step() {
  if (virtual_clock_ != nullptr) virtual_clock_->AdvanceBy(1.0 / time_.target_frame_rate);
  if (!pending_scene_.empty()) ApplySceneLoad();  // asked for between frames
  const double now = clock_->Now();
  // With a real clock, a 2 s stall gives a delta of 0.333 s, and the rest is dropped because
  // last_frame_clock_ still moves to now. Time spent in the scene load above counts towards this
  // delta.
  const double delta = std::min(now - last_frame_clock_, kMaxDeltaTime);
  last_frame_clock_ = now;
  Frame(delta);
}

void Engine::RunFrames(int count) {
  // A quit request is seen only between frames; the frame that asks for it runs to its end.
  for (int i = 0; i < count && !QuitRequested(); ++i) Step();
}

void Engine::Advance(double seconds) {
  // At 30 fps half a frame is 0.0167 s. Advance(0.1) steps at 0, 0.033 and 0.067, then stops at
  // 0.1, which makes 3 frames; Advance(0.04) makes 1.
  const double end = clock_->Now() + seconds;
  // Stop within half a frame of the end so that rounding never adds a frame.
  const double half_frame = 0.5 / time_.target_frame_rate;
  while (clock_->Now() + half_frame < end && !QuitRequested()) Step();
}

void Engine::RunRealTime(double max_seconds) {
  const double start = clock_->Now();
  double next = start;
  while (!QuitRequested() && (max_seconds <= 0 || clock_->Now() - start < max_seconds)) {
    Step();
    // The target moves on from the previous target, not from the present time, so small waiting
    // errors do not add up. At 30 fps a frame that took 10 ms is followed by a wait of about 23
    // ms.
    next += 1.0 / time_.target_frame_rate;
    const double now = clock_->Now();
    if (next < now) next = now;  // behind: do not try to catch up with a burst of frames
    clock_->WaitUntil(next);
  }
}

void Engine::Frame(double delta) {
  in_frame_ = true;
  ++time_.frame_count;
  time_.unscaled_delta_time = delta;
  time_.delta_time = delta * time_.time_scale;
  time_.time += time_.delta_time;
  time_.unscaled_time += delta;
  time_.realtime_since_startup = clock_->Now();
  time_.unix_time = clock_->UnixTime();
  scheduler_.BeginFrame();

  RunHooks(frame_start_hooks_);
  RunStartPhase();

  while (time_.fixed_time + time_.fixed_delta_time <= time_.time + kTimeEpsilon) {
    time_.fixed_time += time_.fixed_delta_time;
    const double frame_delta = time_.delta_time;
    time_.delta_time = time_.fixed_delta_time;
    time_.in_fixed_step = true;
    ForEachActive(Component::kFixedStep, [](Component* c) { c->OnFixedStep(); });
    scheduler_.RunFixedStepWaits();
    time_.in_fixed_step = false;
    time_.delta_time = frame_delta;
  }

  ForEachActive(Component::kFrameStep, [](Component* c) { c->OnFrame(); });
  scheduler_.RunDueCalls();
  scheduler_.RunRoutineWaits();
  main_queue_.Drain();
  ForEachActive(Component::kLateFrameStep, [](Component* c) { c->OnLateFrame(); });
  scheduler_.RunEndOfFrameWaits();
  RunHooks(frame_end_hooks_);

  RunDestruction();
  in_frame_ = false;
  if (!pending_scene_.empty()) ApplySceneLoad();
}

void Engine::RunStartPhase() {
  // Components added during the pass start in the next frame; those not ready yet stay listed.
  const size_t count = unstarted_.size();
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    const HandleId id = unstarted_[i];
    Component* c = WeakRef<Component>(id).Get();
    if (c == nullptr) continue;
    if (!c->created_ || c->destroy_pending_ || !c->IsActiveAndEnabled()) {
      unstarted_[kept++] = id;
      continue;
    }
    c->started_ = true;
    Guarded([c] { c->OnFirstFrame(); });
  }
  unstarted_.erase(unstarted_.begin() + static_cast<std::ptrdiff_t>(kept),
                   unstarted_.begin() + static_cast<std::ptrdiff_t>(count));
}

template <typename Fn>
void Engine::ForEachActive(uint8_t step, Fn&& fn) {
  // Components added during the pass join in the next frame.
  const size_t count = stepping_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = stepping_[i];
    if (c == nullptr || (c->frame_steps_ & step) == 0 || !c->started_ || c->destroy_pending_ ||
        !c->IsActiveAndEnabled()) {
      continue;
    }
    Guarded([&fn, c] { fn(c); });
  }
}

void Engine::RunHooks(std::vector<std::function<void()>>& hooks) {
  const size_t count = hooks.size();  // hooks added by a hook run from the next frame on
  for (size_t i = 0; i < count; ++i) {
    // Called through a copy: a hook that adds another may reallocate the vector and move the
    // function that is running.
    std::function<void()> hook = hooks[i];
    Guarded(hook);
  }
}

void Engine::AddFrameHook(Hook hook, std::function<void()> fn) {
  switch (hook) {
    case Hook::kFrameStart: frame_start_hooks_.push_back(std::move(fn)); break;
    case Hook::kFrameEnd: frame_end_hooks_.push_back(std::move(fn)); break;
    case Hook::kSceneChange: scene_change_hooks_.push_back(std::move(fn)); break;
  }
}

// --- components ---

void Engine::OnComponentAttached(Component* component) {
  component->live_index_ = live_.size();
  live_.push_back(component);
  const uint8_t steps = component->frame_steps_;
  if ((steps & (Component::kFixedStep | Component::kFrameStep | Component::kLateFrameStep)) != 0) {
    component->stepping_index_ = stepping_.size();
    stepping_.push_back(component);
  }
  // A step waits for the first frame, so every component with one is started.
  if (steps != 0) unstarted_.push_back(component->handle_);
}

void Engine::OnComponentGone(Component* component) {
  if (component->live_index_ < live_.size() && live_[component->live_index_] == component) {
    live_[component->live_index_] = nullptr;
    ++live_holes_;
  }
  if (component->stepping_index_ < stepping_.size() &&
      stepping_[component->stepping_index_] == component) {
    stepping_[component->stepping_index_] = nullptr;
    ++stepping_holes_;
  }
}

void Engine::CreateComponent(Component* component) {
  if (component->created_) return;
  // Set first, so that activation from inside OnCreate does not run OnCreate again.
  component->created_ = true;
  const WeakRef<Component> ref = component->GetWeakRef();
  Guarded([component] { component->OnCreate(); });
  // OnCreate may lead to the component being freed; past this point it is touched only if it still
  // exists. The state is then read afresh, since OnCreate may have disabled, deactivated or
  // destroyed it.
  if (ref.Get() == nullptr) return;
  if (component->enabled_ && !component->enabled_notified_ &&
      component->object_->ActiveInHierarchy() && !component->destroy_pending_) {
    component->enabled_notified_ = true;
    Guarded([component] { component->OnEnable(); });
  }
}

void Engine::ActivateComponent(Component* component) {
  if (!component->created_) {
    if (batch_depth_ > 0) {
      // Queued by handle, not by pointer, because the component may be gone when the batch closes.
      batch_pending_.push_back(component->handle_);
    } else {
      CreateComponent(component);
    }
    return;
  }
  // enabled_notified_ pairs the two notifications: OnEnable is sent only while it is false,
  // OnDisable only while it is true.
  if (component->enabled_ && !component->enabled_notified_) {
    component->enabled_notified_ = true;
    Guarded([component] { component->OnEnable(); });
  }
}

void Engine::DeactivateComponent(Component* component) {
  if (component->created_ && component->enabled_notified_) {
    component->enabled_notified_ = false;
    Guarded([component] { component->OnDisable(); });
  }
  // Routines end even when no OnDisable was due. Delayed calls are left in place here; only
  // destruction cancels them.
  component->StopAllRoutines();
}

Engine::CreationBatch::CreationBatch(Engine& engine) : engine_(engine) { ++engine_.batch_depth_; }

Engine::CreationBatch::~CreationBatch() {
  // Batches nest, as when a scene builder calls Instantiate(); only the outermost one runs the
  // queued creations.
  if (--engine_.batch_depth_ > 0) return;
  std::vector<HandleId> pending;
  // The list is taken away first. The depth is already 0, so objects made by an OnCreate below are
  // created at once or use a fresh list in a batch of their own.
  std::swap(pending, engine_.batch_pending_);
  for (HandleId id : pending) {
    Component* c = WeakRef<Component>(id).Get();
    // Components whose object is inactive by now are passed over and get OnCreate on their first
    // activation.
    if (c != nullptr && !c->created_ && c->object_->ActiveInHierarchy()) {
      engine_.CreateComponent(c);
    }
  }
}

// --- objects ---

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
  auto object = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* raw = object.get();
  if (parent != nullptr) {
    raw->parent_ = parent;
    raw->scene_ = parent->scene_;
    raw->active_in_hierarchy_ = parent->active_in_hierarchy_;
    raw->destroy_pending_ = parent->destroy_pending_;
    parent->children_.push_back(std::move(object));
    parent->ChildChanged();
  } else {
    PlaceRoot(std::move(object), *active_scene_);
  }
  return raw;
}

void Engine::PlaceRoot(std::unique_ptr<GameObject> object, Scene& scene) {
  object->scene_ = &scene;
  object->parent_ = nullptr;
  object->active_in_hierarchy_ = object->active_self_;
  scene.roots_.push_back(std::move(object));
}

GameObject* Engine::Instantiate(const std::string& template_name, GameObject* parent) {
  std::shared_ptr<Template> tmpl = resources_.Load<Template>(template_name);
  if (tmpl == nullptr) {
    Log::Error("no template named " + template_name);
    return nullptr;
  }
  // Closes on return, after build has filled the object in. Unless an outer batch is open,
  // OnCreate has therefore run by the time the caller gets the pointer.
  CreationBatch batch(*this);
  GameObject* root = CreateObject(template_name, parent);
  Guarded([&tmpl, root] { tmpl->build(*root); });
  return root;
}

void Engine::Destroy(GameObject* object) {
  if (object == nullptr || object->destroy_requested_) return;
  object->destroy_requested_ = true;
  std::vector<GameObject*> stack{object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->destroy_pending_ = true;
    o->NotifyParent();
    for (auto& c : o->components_) c->destroy_pending_ = true;
    for (auto& child : o->children_) stack.push_back(child.get());
  }
  destroy_objects_.push_back(object->handle_);
}

void Engine::Destroy(Component* component) {
  if (component == nullptr || component->destroy_requested_) return;
  component->destroy_requested_ = true;
  component->destroy_pending_ = true;
  destroy_components_.push_back(component->handle_);
}

void Engine::NotifyDestroyComponent(Component* component) {
  component->destroy_pending_ = true;
  // Once per component, however many ways its destruction is reached (its own Destroy, its
  // tree's, a scene unload, and another component's OnDestroyed during any of them).
  if (component->destroy_notified_) return;
  component->destroy_notified_ = true;
  if (component->enabled_notified_) {
    component->enabled_notified_ = false;
    Guarded([component] { component->OnDisable(); });
  }
  component->StopAllRoutines();
  component->CancelInvoke();
  // A component that never had OnCreate gets no OnDestroyed either. Routines and delayed calls are
  // cleared again below because OnDestroyed may have started new ones.
  if (component->created_) Guarded([component] { component->OnDestroyed(); });
  component->StopAllRoutines();
  component->CancelInvoke();
}

void Engine::NotifyDestroyTree(GameObject* object) {
  object->destroy_pending_ = true;
  // Sizes are read again on each turn, so components or children added by a notification are
  // notified too. A parent's components come before its children.
  for (size_t i = 0; i < object->components_.size(); ++i) {
    NotifyDestroyComponent(object->components_[i].get());
  }
  for (size_t i = 0; i < object->children_.size(); ++i) {
    NotifyDestroyTree(object->children_[i].get());
  }
}

void Engine::DestroyObjectNow(GameObject* object) {
  // Notifications run while the tree is still attached, so they can reach parents and siblings;
  // only then is it cut off and freed.
  NotifyDestroyTree(object);
  std::unique_ptr<GameObject> doomed = object->DetachFromParent();
  doomed.reset();
}

void Engine::RunDestruction() {
  while (!destroy_objects_.empty() || !destroy_components_.empty()) {
    std::vector<HandleId> components;
    std::swap(components, destroy_components_);
    for (HandleId id : components) {
      Component* c = WeakRef<Component>(id).Get();
      if (c == nullptr) continue;
      NotifyDestroyComponent(c);
      GameObject* owner = c->object_;
      auto& list = owner->components_;
      auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
      if (it == list.end()) continue;
      std::unique_ptr<Component> doomed = std::move(*it);
      list.erase(it);
      if (owner->transform_ == c) owner->transform_ = nullptr;
      owner->NotifyParent();
      OnComponentGone(doomed.get());
      doomed.reset();
    }
    std::vector<HandleId> objects;
    std::swap(objects, destroy_objects_);
    for (HandleId id : objects) {
      if (GameObject* o = WeakRef<GameObject>(id).Get()) DestroyObjectNow(o);
    }
  }
  if (live_holes_ > 64 && live_holes_ * 4 > live_.size()) {
    std::erase(live_, nullptr);
    for (size_t i = 0; i < live_.size(); ++i) live_[i]->live_index_ = i;
    live_holes_ = 0;
  }
  if (stepping_holes_ > 16 && stepping_holes_ * 4 > stepping_.size()) {
    std::erase(stepping_, nullptr);
    for (size_t i = 0; i < stepping_.size(); ++i) stepping_[i]->stepping_index_ = i;
    stepping_holes_ = 0;
  }
}

void Engine::KeepAcrossLoads(GameObject* object) {
  if (object == nullptr) return;
  GameObject* root = object;
  while (root->parent_ != nullptr) root = root->parent_;
  if (root->scene_ == kept_scene_.get()) return;
  // Ownership of the whole tree moves to the other scene; nothing is freed and no notification is
  // sent from here.
  std::unique_ptr<GameObject> moved = root->DetachFromParent();
  moved->SetSceneOfTree(kept_scene_.get());
  kept_scene_->roots_.push_back(std::move(moved));
}

GameObject* Engine::FindObject(const std::string& name) const {
  for (const Scene* scene : {active_scene_.get(), kept_scene_.get()}) {
    std::vector<GameObject*> stack;
    // Pushed in reverse so that they pop in order: roots A and B, with C under A, are visited as
    // A, C, B.
    for (auto it = scene->roots_.rbegin(); it != scene->roots_.rend(); ++it) {
      stack.push_back(it->get());
    }
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      // Skips the children too, since nothing below an inactive or doomed object can match.
      if (!o->active_in_hierarchy_ || o->destroy_pending_) continue;
      if (o->name_ == name) return o;
      for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) {
        stack.push_back(it->get());
      }
    }
  }
  return nullptr;
}

// --- scenes ---

void Engine::RegisterScene(const std::string& name, int build_index, SceneBuilder builder) {
  for (auto& entry : scene_table_) {
    if (entry.name == name) {
      // Registering a known name replaces its entry in place, so a name appears once in the table.
      // Build indices are not checked for duplicates; the first match wins in LoadScene().
      entry = {name, build_index, std::move(builder)};
      return;
    }
  }
  scene_table_.push_back({name, build_index, std::move(builder)});
}

bool Engine::HasScene(const std::string& name) const {
  return std::any_of(scene_table_.begin(), scene_table_.end(),
                     [&](const SceneEntry& e) { return e.name == name; });
}

void Engine::LoadScene(const std::string& name) {
  if (!HasScene(name)) {
    Log::Error("cannot load scene '" + name + "': no scene of that name");
    return;
  }
  // There is one pending slot: a later request before the load takes place replaces this one.
  pending_scene_ = name;
}

void Engine::LoadScene(int build_index) {
  for (const auto& entry : scene_table_) {
    if (entry.build_index == build_index) {
      pending_scene_ = entry.name;
      return;
    }
  }
  Log::Error("cannot load scene " + std::to_string(build_index) + ": no scene with that index");
}

void Engine::LoadSceneNow(const std::string& name) {
  if (!HasScene(name)) {
    Log::Error("cannot load scene '" + name + "': no scene of that name");
    return;
  }
  pending_scene_ = name;
  if (in_frame_ || building_) {
    // Unloading now would free the caller (a component in its notification, a routine in its
    // own frame, a scene builder half-way): the load waits for the end of this frame.
    Log::Warning("scene '" + name + "' asked for at once inside a frame: loaded after it");
    return;
  }
  ApplySceneLoad();
}

void Engine::UnloadScene(Scene& scene) {
  // Weak references are collected first because notifications may change the root list or free
  // other roots.
  std::vector<WeakRef<GameObject>> roots;
  for (const auto& root : scene.roots_) roots.push_back(root->GetWeakRef());
  for (const auto& ref : roots) {
    if (GameObject* root = ref.Get()) NotifyDestroyTree(root);
  }
  RunDestruction();
  std::vector<std::unique_ptr<GameObject>> doomed;
  std::swap(doomed, scene.roots_);
  doomed.clear();
}

void Engine::ApplySceneLoad() {
  const std::string name = std::exchange(pending_scene_, std::string());
  auto it = std::find_if(scene_table_.begin(), scene_table_.end(),
                         [&](const SceneEntry& e) { return e.name == name; });
  if (it == scene_table_.end()) return;
  const SceneEntry entry = *it;  // the builder may register scenes
  RunHooks(scene_change_hooks_);
  UnloadScene(*active_scene_);
  active_scene_ = std::make_unique<Scene>(entry.name, entry.build_index);
  Log::Info("scene loaded: " + entry.name);
  building_ = true;
  {
    CreationBatch batch(*this);
    Guarded([this, &entry] { entry.builder(*this); });
  }
  building_ = false;
}

// --- application ---

void Engine::SetPaused(bool paused) {
  // Only records the state and tells components; Step() does not look at it, so frames asked for
  // while paused still run. Disabled components and those still waiting for OnFirstFrame are told
  // too.
  paused_ = paused;
  const size_t count = live_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = live_[i];
    if (c != nullptr && c->created_ && !c->destroy_pending_ &&
        c->object_->ActiveInHierarchy()) {
      Guarded([c, paused] { c->OnAppPause(paused); });
    }
  }
}

// --- dump ---

namespace {
// Indents two spaces per level. Components and child objects share the level below their object;
// the angle brackets tell them apart.
void DumpObject(std::ostringstream& out, const GameObject& object, int depth) {
  out << std::string(static_cast<size_t>(depth) * 2, ' ') << object.Name();
  if (!object.ActiveSelf()) {
    out << " [inactive]";
  } else if (!object.ActiveInHierarchy()) {
    out << " [inactive parent]";
  }
  out << '\n';
  for (const auto& c : object.Components()) {
    out << std::string(static_cast<size_t>(depth) * 2 + 2, ' ') << '<' << c->TypeName() << '>';
    if (!c->Enabled()) out << " [disabled]";
    const std::string fields = c->DescribeFields();
    if (!fields.empty()) out << ' ' << fields;
    out << '\n';
  }
  for (const auto& child : object.Children()) DumpObject(out, *child, depth + 1);
}
}  // namespace

// Inactive objects and those waiting for destruction are listed as well, unlike in FindObject().
std::string Engine::DumpScenes() const {
  std::ostringstream out;
  for (const Scene* scene : {active_scene_.get(), kept_scene_.get()}) {
    out << "scene \"" << scene->Name() << "\"\n";
    for (const auto& root : scene->Roots()) DumpObject(out, *root, 1);
  }
  return out.str();
}

}  // namespace engine
