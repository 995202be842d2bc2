// The engine: scene loading, the frame loop with its phases, the lifecycle lists, deferred destruction and time.
#include "engine/core/Engine.h"

#include "engine/core/HeadlessPlatform.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cctype>
#include <cstdlib>

namespace qb {

namespace {
Engine* current = nullptr;
} // namespace

std::size_t Engine::NextSystemIndex() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

Engine::Engine(EngineConfig config)
    : clock_(config.clock), platform_(config.platform), developmentBuild_(config.developmentBuild),
      targetFrameRate_(std::max(1, config.targetFrameRate)),
      renderFrameInterval_(std::max(1, config.renderFrameInterval)) {
  if (current) {
    log::Error("a second Engine was created while one exists");
    std::abort();
  }
  current = this;
  SetMainThread();
  if (!clock_) {
    ownedClock_ = std::make_unique<SteadyClock>();
    clock_ = ownedClock_.get();
  }
  if (!platform_) {
    ownedPlatform_ = std::make_unique<HeadlessPlatform>();
    platform_ = ownedPlatform_.get();
  }
  startRealtime_ = clock_->Now();
  survivors_ = std::make_unique<Scene>(*this, "DontDestroyOnLoad", -1);
  survivors_->SetActive(true);
  activeScene_ = std::make_unique<Scene>(*this, "untitled", -1);
  activeScene_->SetActive(true);
}

Engine::~Engine() {
  for (auto& load : pendingLoads_) load.staged.reset();
  activeScene_->DestroyAll();
  survivors_->DestroyAll();
  activeScene_.reset();
  survivors_.reset();
  while (!systems_.empty()) systems_.pop_back();
  current = nullptr;
}

Engine& Engine::Current() {
  assert(current && "no Engine exists");
  return *current;
}

bool Engine::Exists() { return current != nullptr; }

// --- Scenes ---------------------------------------------------------------------------------------------------

int Engine::AddScene(std::string name, std::function<void(Scene&)> build) {
  sceneEntries_.push_back({std::move(name), std::move(build)});
  return static_cast<int>(sceneEntries_.size()) - 1;
}

int Engine::FindScene(std::string_view name) const {
  for (std::size_t i = 0; i < sceneEntries_.size(); ++i)
    if (sceneEntries_[i].name == name) return static_cast<int>(i);
  return -1;
}

SceneLoad Engine::QueueLoad(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(sceneEntries_.size())) {
    log::Error("LoadScene: no scene with build index {}", buildIndex);
    return {};
  }
  auto state = std::make_shared<SceneLoad::State>();
  state->buildIndex = buildIndex;
  pendingLoads_.push_back({state, nullptr});
  return SceneLoad(std::move(state));
}

SceneLoad Engine::LoadScene(std::string_view name) {
  const int index = FindScene(name);
  if (index < 0) {
    log::Error("LoadScene: no scene named '{}'", name);
    return {};
  }
  return QueueLoad(index);
}
SceneLoad Engine::LoadScene(int buildIndex) { return QueueLoad(buildIndex); }

void Engine::ApplySceneLoads() {
  // Loads complete in the order they were asked for; one waiting for activation holds back those after it.
  while (!pendingLoads_.empty()) {
    if (!pendingLoads_.front().staged) {
      const int buildIndex = pendingLoads_.front().state->buildIndex;
      const SceneEntry& entry = sceneEntries_[static_cast<std::size_t>(buildIndex)];
      auto staged = std::make_unique<Scene>(*this, entry.name, buildIndex);
      entry.build(*staged); // may ask for further loads, which queue behind this one
      pendingLoads_.front().staged = std::move(staged);
      pendingLoads_.front().state->progress = 0.9f;
    }
    if (!pendingLoads_.front().state->allowSceneActivation) return;
    std::unique_ptr<Scene> incoming = std::move(pendingLoads_.front().staged);
    std::shared_ptr<SceneLoad::State> state = std::move(pendingLoads_.front().state);
    pendingLoads_.erase(pendingLoads_.begin());

    activeScene_->DestroyAll();
    activeScene_ = std::move(incoming);
    levelLoadTime_ = time_.time;
    time_.timeSinceLevelLoad = 0;
    activeScene_->SetActive(true);
    state->progress = 1;
    state->isDone = true;
    log::Info("scene '{}' loaded", activeScene_->name());
    sceneLoaded.Raise(*activeScene_);
  }
}

void Engine::DontDestroyOnLoad(GameObject& object) {
  QB_ASSERT_MAIN_THREAD();
  if (object.scene_ == survivors_.get()) return;
  if (object.parent_) object.SetParent(nullptr);
  std::unique_ptr<GameObject> owned = object.Detach();
  // The whole subtree changes scene; activity is unchanged (both scenes are active).
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->scene_ = survivors_.get();
    for (auto& child : o->children_) stack.push_back(child.get());
  }
  survivors_->roots_.push_back(std::move(owned));
  object.RefreshHierarchy();
}

// --- Destruction ----------------------------------------------------------------------------------------------

void Engine::Destroy(GameObject& object) {
  QB_ASSERT_MAIN_THREAD();
  if (object.IsDestroying()) return;
  object.MarkDestroying();
  object.RefreshHierarchy(); // OnDisable for the subtree, now
  destroyQueue_.emplace_back(&object);
}

void Engine::Destroy(Component& component) {
  QB_ASSERT_MAIN_THREAD();
  if (component.IsDestroying()) return;
  component.destroying_ = true;
  component.gameObject_->RefreshComponent(component);
  destroyQueue_.emplace_back(&component);
}

void Engine::RunOnDestroy(GameObject& object) {
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (!c.awoken_ || c.destroyed_) continue;
    c.destroyed_ = true;
    c.OnDestroy();
  }
  for (std::size_t i = 0; i < object.children_.size(); ++i) RunOnDestroy(*object.children_[i]);
}

void Engine::FlushDestroys() {
  // Destroys asked for by OnDestroy callbacks join the same flush.
  while (!destroyQueue_.empty()) {
    destroyBatch_.swap(destroyQueue_);
    for (const ObjectRef& ref : destroyBatch_) {
      Object* object = ref.Get();
      if (!object) continue; // went with an ancestor, or its scene
      if (auto* go = dynamic_cast<GameObject*>(object)) {
        RunOnDestroy(*go);
        go->Detach(); // frees the subtree
      } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (c->awoken_ && !c->destroyed_) {
          c->destroyed_ = true;
          c->OnDestroy();
        }
        auto& list = c->gameObject_->components_;
        std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
      }
    }
    destroyBatch_.clear();
  }
}

// --- Lifecycle lists ------------------------------------------------------------------------------------------

void Engine::ComponentLive(Component& c) {
  if (!c.started_) {
    if (c.startSlot_ < 0) {
      c.startSlot_ = static_cast<std::int32_t>(startQueue_.size());
      startQueue_.push_back(&c);
    }
    return;
  }
  AddToUpdateLists(c);
}

void Engine::AddToUpdateLists(Component& c) {
  if (c.wantsUpdate_ && c.updateSlot_ < 0) {
    c.updateSlot_ = static_cast<std::int32_t>(updateList_.size());
    updateList_.push_back(&c);
  }
  if (c.wantsLateUpdate_ && c.lateUpdateSlot_ < 0) {
    c.lateUpdateSlot_ = static_cast<std::int32_t>(lateUpdateList_.size());
    lateUpdateList_.push_back(&c);
  }
}

void Engine::ComponentStopped(Component& c) {
  RemoveFrom(updateList_, c.updateSlot_, updateHoles_);
  RemoveFrom(lateUpdateList_, c.lateUpdateSlot_, lateUpdateHoles_);
  if (c.startSlot_ >= 0) {
    startQueue_[static_cast<std::size_t>(c.startSlot_)] = nullptr;
    c.startSlot_ = -1;
  }
  if (c.ownedRoutines_ > 0)
    for (auto& system : systems_)
      if (system) system->OnComponentStopped(c);
}

void Engine::RemoveFrom(std::vector<Component*>& list, std::int32_t& slot, std::size_t& holes) {
  if (slot < 0) return;
  list[static_cast<std::size_t>(slot)] = nullptr;
  slot = -1;
  ++holes;
}

void Engine::Compact(std::vector<Component*>& list, std::size_t& holes, bool late) {
  if (holes == 0) return;
  std::size_t out = 0;
  for (Component* c : list) {
    if (!c) continue;
    (late ? c->lateUpdateSlot_ : c->updateSlot_) = static_cast<std::int32_t>(out);
    list[out++] = c;
  }
  list.resize(out);
  holes = 0;
}

// --- Frames ---------------------------------------------------------------------------------------------------

Connection Engine::AddPhaseHook(FramePhase phase, std::function<void()> hook) {
  return phases_[static_cast<std::size_t>(phase)].Connect(std::move(hook));
}

void Engine::SetTargetFrameRate(int framesPerSecond) { targetFrameRate_ = std::max(1, framesPerSecond); }
void Engine::SetRenderFrameInterval(int interval) { renderFrameInterval_ = std::max(1, interval); }
bool Engine::WillRenderThisFrame() const {
  return time_.frameCount % static_cast<std::uint64_t>(renderFrameInterval_) == 0;
}
void Engine::SetTimeScale(float scale) { time_.timeScale = std::max(0.0f, scale); }

void Engine::SampleTime() {
  const double now = clock_->Now() - startRealtime_;
  const double step = std::clamp(now - lastRealtime_, 0.0, static_cast<double>(maximumDeltaTime));
  lastRealtime_ = now;
  const double scaled = step * time_.timeScale;
  time_.unscaledDeltaTime = static_cast<float>(step);
  time_.deltaTime = static_cast<float>(scaled);
  time_.unscaledTime += step;
  time_.time += scaled;
  time_.realtime = now;
  time_.timeSinceLevelLoad = time_.time - levelLoadTime_;
  ++time_.frameCount;
}

void Engine::RunPhase(FramePhase phase) { phases_[static_cast<std::size_t>(phase)].Raise(); }

void Engine::StartAndUpdate() {
  // Start runs for every component that became live before this phase, including ones that a Start enables.
  for (std::size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i];
    if (!c) continue;
    startQueue_[i] = nullptr;
    c->startSlot_ = -1;
    if (!c->live_ || c->started_) continue;
    c->started_ = true;
    c->Start();
    if (c->live_) AddToUpdateLists(*c);
  }
  startQueue_.clear();

  // Components that become live during the pass are appended and first updated next frame; ones that stop are
  // nulled in place and skipped.
  const std::size_t count = updateList_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = updateList_[i];
    if (!c) continue;
    c->Update();
    if (!c->wantsUpdate_) RemoveFrom(updateList_, c->updateSlot_, updateHoles_);
  }
  Compact(updateList_, updateHoles_, false);
}

void Engine::LateUpdateAll() {
  const std::size_t count = lateUpdateList_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = lateUpdateList_[i];
    if (!c) continue;
    c->LateUpdate();
    if (!c->wantsLateUpdate_) RemoveFrom(lateUpdateList_, c->lateUpdateSlot_, lateUpdateHoles_);
  }
  Compact(lateUpdateList_, lateUpdateHoles_, true);
}

// The frame, in one place. Each phase sees the effects of every earlier one:
//  - One time sample first, so every phase and every routine, tween and component sees the same instant.
//  - Scene changes apply next, before anything else runs, so all phases of a frame see one scene.
//  - Platform events, then the room client's receive step, then input: handlers of the frame's network messages
//    and input events run before Update, so Update sees this frame's news.
//  - Update, then routines, then tweens: a routine resumes after the Update that may have started or signalled
//    it, and tweens started by either run their first step in a later frame from the value left by both.
//  - LateUpdate after routines and tweens, so it sees everything the frame moved (sweeps of owners that went
//    inactive during the frame, for example).
//  - The socket write after LateUpdate, so everything the frame queued leaves together, once.
//  - Deferred destroys after all logic: no phase ever meets a freed object, and OnDestroy runs once per frame
//    at a known point.
//  - Render last among the logic-facing phases (only on the frames the render interval selects), so it draws
//    the frame's final state; then end-of-frame routines resume.
void Engine::RunFrame() {
  QB_ASSERT_MAIN_THREAD();
  SampleTime();
  ApplySceneLoads();

  platform_->PollEvents(*this);
  RunPhase(FramePhase::PlatformEvents);
  RunPhase(FramePhase::NetworkReceive);
  RunPhase(FramePhase::Input);
  StartAndUpdate();
  RunPhase(FramePhase::Update);
  RunPhase(FramePhase::Routines);
  RunPhase(FramePhase::Tweens);
  LateUpdateAll();
  RunPhase(FramePhase::LateUpdate);
  RunPhase(FramePhase::NetworkSend);
  FlushDestroys();
  RunPhase(FramePhase::DeferredDestroy);
  if (WillRenderThisFrame()) {
    RunPhase(FramePhase::Render);
    platform_->Present();
  }
  RunPhase(FramePhase::EndOfFrame);
}

int Engine::Run(std::optional<std::uint64_t> maxFrames) {
  std::uint64_t frames = 0;
  while (!quitting_) {
    const double frameStart = clock_->Now();
    const double period = 1.0 / targetFrameRate_;
    if (paused_) {
      platform_->PollEvents(*this);
      platform_->Wait(period);
      continue;
    }
    RunFrame();
    if (maxFrames && ++frames >= *maxFrames) break;
    const double spent = clock_->Now() - frameStart;
    if (spent < period) platform_->Wait(period - spent);
  }
  return exitCode_;
}

// --- Application ----------------------------------------------------------------------------------------------

void Engine::Quit(int exitCode) {
  if (!quitting_) log::Info("quit requested (exit code {})", exitCode);
  quitting_ = true;
  exitCode_ = exitCode;
}

void Engine::SetPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  onApplicationPause.Raise(paused);
}

bool Engine::OpenURL(std::string_view url) {
  auto startsWith = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  if (!startsWith("http://") && !startsWith("https://")) {
    log::Warning("OpenURL: refused a URL that is not http or https");
    return false;
  }
  platform_->OpenURL(url);
  return true;
}

} // namespace qb
