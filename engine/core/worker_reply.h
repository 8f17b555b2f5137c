// Work on a worker thread with the answer handed back on the main thread.
//
//   // A reply to a component: dropped when the component is gone by then.
//   engine::PostToWorkerAndReply(*this, [text] { return Parse(text); },
//                                [](Loader& self, Parsed parsed) { self.OnParsed(std::move(parsed)); });
//
//   // Or waited for in a routine (name the work first: no lambda inside a co_await):
//   auto decode = [bytes] { return Decode(bytes); };
//   Picture picture = co_await engine::RunOnWorker(GetEngine(), decode).Wait();
//
// The work runs on one of the engine's workers (at once, inside the call, in the tests'
// inline mode) and must not touch engine objects: it gets what it needs by value. The reply
// runs on the main thread in a later drain of the main-thread queue, and only while the
// owner's weak reference still resolves. An exception from the work is logged by the worker
// pool; no reply follows then (and a RunOnWorker completion stays unset).
//
// Lifetime and threading: the posted jobs hold copies of the work, the reply, the owner's
// WeakRef and the engine's address; the engine joins its workers before its main-thread queue
// goes, so a job never posts into a gone queue. Call from the main thread.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/completion.h"
#include "engine/core/engine.h"
#include "engine/core/handle.h"

namespace engine {

// What a worker's work gives back: its result, or Done for work that returns nothing.
struct Done {};
template <typename Work>
using WorkResult = std::conditional_t<std::is_void_v<std::invoke_result_t<Work&>>, Done,
                                      std::invoke_result_t<Work&>>;

namespace detail {
template <typename Work>
WorkResult<Work> RunWork(Work& work) {
  if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
    work();
    return Done{};
  } else {
    return work();
  }
}
}  // namespace detail

// `reply(Owner&, WorkResult<Work>)` runs on the main thread while `owner` lives.
template <typename Owner, typename Work, typename Reply>
void PostToWorkerAndReply(Owner& owner, Work work, Reply reply) {
  Engine* engine = &owner.GetEngine();
  const WeakRef<Owner> ref = owner.template GetWeakRef<Owner>();
  engine->PostToWorker([engine, ref, work = std::move(work), reply = std::move(reply)]() mutable {
    auto result = std::make_shared<WorkResult<Work>>(detail::RunWork(work));
    engine->PostToMain([ref, reply, result] {
      if (Owner* self = ref.Get()) reply(*self, std::move(*result));
    });
  });
}

// The work's result as a Completion, set on the worker when the work ends.
template <typename Work>
Completion<WorkResult<Work>> RunOnWorker(Engine& engine, Work work) {
  Completion<WorkResult<Work>> done;
  engine.PostToWorker([done, work = std::move(work)]() mutable { done.Set(detail::RunWork(work)); });
  return done;
}

}  // namespace engine
