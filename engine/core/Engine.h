// The runtime: the scenes, the frame loop and its phases, the clocks, the application's platform and the
// per-engine systems. One engine exists at a time (Engine::Current()); everything here is main-thread only.
#pragma once

#include "engine/core/AppPlatform.h"
#include "engine/core/Clock.h"
#include "engine/core/Connection.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/FramePhase.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoad.h"
#include "engine/core/Signal.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

struct EngineConfig {
  Clock* clock = nullptr;          // not owned; nullptr: the real clocks
  AppPlatform* platform = nullptr; // not owned; nullptr: headless
  bool developmentBuild = false;
  int targetFrameRate = 60;
  int renderFrameInterval = 1;
};

class Engine {
public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The live engine. Precondition: one exists.
  static Engine& Current();
  static bool Exists();

  // --- Scenes -----------------------------------------------------------------------------------------------
  // Registers a scene; its build index is the registration order. `build` fills a fresh scene with objects.
  int AddScene(std::string name, std::function<void(Scene&)> build);
  // Loads a registered scene: at the start of the next frame it is built, and (unless activation was held back
  // with SetAllowSceneActivation(false) on the returned load before then) it replaces the current scene at once:
  // the current scene's objects are torn down, survivors stay, the new objects wake. With activation held, the
  // built scene waits at progress 0.9 and replaces the current one at the start of the first frame after
  // SetAllowSceneActivation(true). Unknown scenes are logged and give an invalid SceneLoad.
  SceneLoad LoadScene(std::string_view name);
  SceneLoad LoadScene(int buildIndex);
  // The current scene (an empty "untitled" scene until one is loaded).
  Scene& ActiveScene() { return *activeScene_; }
  // Where objects that survive scene loads live.
  Scene& SurvivorScene() { return *survivors_; }
  // Raised once a loaded scene has been activated.
  Signal<Scene&> sceneLoaded;

  // A new root object in the current scene.
  GameObject& CreateObject(std::string name) { return activeScene_->CreateObject(std::move(name)); }
  // Takes the object out of the frame at once (OnDisable runs now, its routines stop, it is no longer active
  // in the hierarchy) and tears it down in this frame's DeferredDestroy phase (OnDestroy, then freed); handles
  // to it answer nullptr from then on. Outside a frame it is torn down in the next frame.
  void Destroy(GameObject& object);
  void Destroy(Component& component);
  // Moves a root object (or a child, taken to the root) to the survivors' scene, so scene loads keep it.
  void DontDestroyOnLoad(GameObject& object);

  // --- Frames -----------------------------------------------------------------------------------------------
  // One frame: every phase in order. Tests call it through the frame driver.
  void RunFrame();
  // Frames until Quit (or until `maxFrames` frames have run), paced to the target frame rate. Returns the exit
  // code given to Quit (0 when the frame limit ended it).
  int Run(std::optional<std::uint64_t> maxFrames = std::nullopt);
  // Calls `hook` in `phase` of every frame, after the engine's own work of that phase, in the order the hooks were
  // added, for as long as the returned connection lives.
  [[nodiscard]] Connection AddPhaseHook(FramePhase phase, std::function<void()> hook);

  int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int framesPerSecond);
  // Render (and present) every Nth frame; logic runs every frame. 1 renders every frame.
  int renderFrameInterval() const { return renderFrameInterval_; }
  void SetRenderFrameInterval(int interval);
  // Whether this frame runs its Render phase.
  bool WillRenderThisFrame() const;

  // --- Time -------------------------------------------------------------------------------------------------
  const FrameTime& Time() const { return time_; }
  // Live real seconds since the engine started (not the frame's sample); runs while paused.
  double RealtimeSinceStartup() const { return clock_->Now() - startRealtime_; }
  std::chrono::system_clock::time_point UtcNow() const { return clock_->UtcNow(); }
  void SetTimeScale(float scale);
  // The longest step a frame takes, so a stall (a breakpoint, a long pause) does not jump the game ahead.
  float maximumDeltaTime = 1.0f / 3.0f;

  // --- Application ------------------------------------------------------------------------------------------
  // Ends Run after the current frame with `exitCode`.
  void Quit(int exitCode = 0);
  bool IsQuitting() const { return quitting_; }
  int exitCode() const { return exitCode_; }
  // The platform reports the application going to the background (true) or back (false). While paused, Run
  // keeps polling events but runs no frames; the game clocks stand still and real time runs on.
  void SetPaused(bool paused);
  bool IsPaused() const { return paused_; }
  Signal<bool> onApplicationPause;
  // Hands an http or https URL to the desktop's opener; other schemes are refused and logged. Returns whether it
  // was handed over.
  bool OpenURL(std::string_view url);
  bool IsDevelopmentBuild() const { return developmentBuild_; }
  AppPlatform& Platform() { return *platform_; }

  // --- Systems ----------------------------------------------------------------------------------------------
  // The engine's instance of T (made with T(Engine&) on first use).
  template <class T> T& System() {
    const std::size_t index = SystemIndex<T>();
    if (index >= systems_.size()) systems_.resize(index + 1);
    if (!systems_[index]) systems_[index] = std::make_unique<T>(*this);
    return static_cast<T&>(*systems_[index]);
  }

private:
  friend class GameObject;
  friend class Component;
  friend class Scene;

  static std::size_t NextSystemIndex();
  template <class T> static std::size_t SystemIndex() {
    static const std::size_t index = NextSystemIndex();
    return index;
  }

  struct SceneEntry {
    std::string name;
    std::function<void(Scene&)> build;
  };
  struct PendingLoad {
    std::shared_ptr<SceneLoad::State> state;
    std::unique_ptr<Scene> staged; // built, not active
  };

  SceneLoad QueueLoad(int buildIndex);
  int FindScene(std::string_view name) const;
  void ApplySceneLoads();
  void SampleTime();
  void RunPhase(FramePhase phase);
  void StartAndUpdate();
  void LateUpdateAll();
  void FlushDestroys();
  void RunOnDestroy(GameObject& object);
  void AddToUpdateLists(Component& component);

  // Lifecycle bookkeeping, called by GameObject.
  void ComponentLive(Component& component);
  void ComponentStopped(Component& component);
  void QueueDestroy(Object& object);
  static void RemoveFrom(std::vector<Component*>& list, std::int32_t& slot, std::size_t& holes);
  static void Compact(std::vector<Component*>& list, std::size_t& holes, bool late);

  std::unique_ptr<Clock> ownedClock_;
  std::unique_ptr<AppPlatform> ownedPlatform_;
  Clock* clock_;
  AppPlatform* platform_;
  bool developmentBuild_;
  int targetFrameRate_;
  int renderFrameInterval_;

  FrameTime time_;
  double startRealtime_ = 0;
  double lastRealtime_ = 0;
  double levelLoadTime_ = 0;
  bool paused_ = false;
  bool quitting_ = false;
  int exitCode_ = 0;

  std::vector<SceneEntry> sceneEntries_;
  std::unique_ptr<Scene> survivors_;
  std::unique_ptr<Scene> activeScene_;
  std::vector<PendingLoad> pendingLoads_;

  std::vector<Component*> startQueue_;
  std::vector<Component*> updateList_;
  std::vector<Component*> lateUpdateList_;
  std::size_t updateHoles_ = 0;
  std::size_t lateUpdateHoles_ = 0;
  std::vector<ObjectRef> destroyQueue_;
  std::vector<ObjectRef> destroyBatch_;

  std::array<Signal<>, kFramePhaseCount> phases_;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
};

// Shorthands for the live engine.
inline void Destroy(GameObject& object) { Engine::Current().Destroy(object); }
inline void Destroy(Component& component) { Engine::Current().Destroy(component); }
inline void DontDestroyOnLoad(GameObject& object) { Engine::Current().DontDestroyOnLoad(object); }

} // namespace qb
