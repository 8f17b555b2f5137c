/*
 * Stores the one installed host for the whole process and passes texts from the host into the
 * scene. SendCallBack is SendToScene with the fixed object and message names, and the delivery
 * count travels back unchanged.
 */
#include "engine/platform/host_activity.h"

#include <cassert>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace engine {

namespace {

std::shared_ptr<HostActivity>& Installed() {
  // Built on first use, so it is ready however early a host is installed.
  static std::shared_ptr<HostActivity> activity;
  return activity;
}

// The bridge is unsynchronised on purpose: every caller is on the main thread.
void AssertMainThread() {
  // With no engine yet, as at start-up, the check passes. In builds without asserts the variable
  // goes unused, hence the attribute.
  [[maybe_unused]] Engine* engine = Engine::Current();
  assert(engine == nullptr || engine->IsMainThread());
}

}  // namespace

std::shared_ptr<HostActivity> HostBridge::CurrentActivity() {
  AssertMainThread();
  return Installed();
}

void HostBridge::SetCurrentActivity(std::shared_ptr<HostActivity> activity) {
  AssertMainThread();
  Installed() = std::move(activity);
}

bool HostBridge::Available() { return CurrentActivity() != nullptr; }

int HostBridge::SendToScene(Engine& engine, const std::string& object_name,
                            const std::string& message, const std::string& text) {
  assert(engine.IsMainThread());
  GameObject* target = engine.FindObject(object_name);
  if (target == nullptr) return 0;
  return target->SendMessage(message, text);
}

int HostBridge::SendCallBack(Engine& engine, const std::string& text) {
  return SendToScene(engine, kCallbackObjectName, kCallbackMessage, text);
}

}  // namespace engine
