// The object model: lifecycle order, activity, sibling order, handles, destruction during a frame, survivors.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Singleton.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qb {
namespace {

// Where the recorders write: the log of the running fixture, or null when there is none, in which
// case Note drops the line.
std::vector<std::string>* journal = nullptr;

// Writes every hook it receives to the journal as "<name>.<hook>".
class Recorder : public Component {
public:
  explicit Recorder(std::string name) : name_(std::move(name)) {}
  // These callbacks run after the hook's own line is written, so lines they cause come after it in
  // the journal.
  std::function<void(Recorder&)> onUpdate;
  std::function<void(Recorder&)> onDisable;
  std::function<void(Recorder&)> onDestroy;

protected:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override {
    Note("OnDisable");
    if (onDisable) onDisable(*this);
  }
  void OnDestroy() override {
    Note("OnDestroy");
    if (onDestroy) onDestroy(*this);
  }

private:
  void Note(const char* hook) {
    if (journal) journal->push_back(name_ + "." + hook);
  }
  std::string name_;
};

class ObjectTest : public ::testing::Test {
protected:
  ObjectTest() { journal = &log; }
  // Runs before the members are destroyed, so a hook called while the driver goes down writes
  // nothing.
  ~ObjectTest() override { journal = nullptr; }
  // Hands over the lines gathered since the last call and leaves the log empty, so each
  // expectation covers just the steps before it.
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  std::vector<std::string> log;
  test::FrameDriver driver;
};

using Lines = std::vector<std::string>;

TEST_F(ObjectTest, HooksRunInLifecycleOrder) {
  GameObject& object = driver->CreateObject("o");
  object.AddComponent<Recorder>("a");
  // On an active object, Awake and OnEnable run inside AddComponent, while Start waits for the
  // next frame.
  EXPECT_EQ(Take(), (Lines{"a.Awake", "a.OnEnable"}));
  driver.Step();
  EXPECT_EQ(Take(), (Lines{"a.Start", "a.Update", "a.LateUpdate"}));
  // Switching the object off and on repeats neither Awake nor Start.
  object.SetActive(false);
  object.SetActive(true);
  EXPECT_EQ(Take(), (Lines{"a.OnDisable", "a.OnEnable"}));
  // Destroy disables at once but leaves the object alive until the frame's destroy phase. Until
  // then handles still find it.
  driver->Destroy(object);
  EXPECT_EQ(Take(), (Lines{"a.OnDisable"}));
  EXPECT_TRUE(Handle<GameObject>(object));
  driver.Step();
  EXPECT_EQ(Take(), (Lines{"a.OnDestroy"}));
}

TEST_F(ObjectTest, ComponentOnInactiveObjectHasNotWoken) {
  GameObject& parent = driver->CreateObject("p");
  parent.SetActive(false);
  // The child is active in itself, but its parent is not, so adding a component does not wake it.
  GameObject& child = parent.CreateChild("c");
  auto& recorder = child.AddComponent<Recorder>("a");
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(Take().empty());
  // Disabled before it ever woke: activating the parent then gives it Awake without OnEnable.
  recorder.SetEnabled(false);
  parent.SetActive(true);
  EXPECT_EQ(Take(), (Lines{"a.Awake"})); // woken, but disabled
  recorder.SetEnabled(true);
  EXPECT_EQ(Take(), (Lines{"a.OnEnable"}));
  // Destroying an object that never woke calls nothing.
  GameObject& sleeper = driver->CreateObject("s");
  sleeper.SetActive(false);
  sleeper.AddComponent<Recorder>("z");
  driver->Destroy(sleeper);
  driver.Step();
  // All three lines belong to "a", enabled above. The sleeper's "z" writes neither OnDisable nor
  // OnDestroy.
  EXPECT_EQ(Take(), (Lines{"a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(ObjectTest, HandleAnswersNullOnceDestroyed) {
  GameObject& object = driver->CreateObject("o");
  auto& recorder = object.AddComponent<Recorder>("a");
  Handle<GameObject> objectRef(object);
  Handle<Recorder> recorderRef(recorder);
  // An untyped reference made from a typed handle follows the same component and turns null with
  // it.
  ObjectRef generic = recorderRef;
  driver->Destroy(object);
  EXPECT_EQ(objectRef.Get(), &object); // until the end of the frame
  EXPECT_TRUE(object.IsDestroying());
  driver.Step();
  EXPECT_EQ(objectRef.Get(), nullptr);
  EXPECT_EQ(recorderRef.Get(), nullptr);
  EXPECT_EQ(generic.Get(), nullptr);
  // A new object reusing the slot is not mistaken for the old one.
  GameObject& other = driver->CreateObject("n");
  EXPECT_EQ(objectRef.Get(), nullptr);
  EXPECT_EQ(Handle<GameObject>(other).Get(), &other);
}

TEST_F(ObjectTest, SiblingIndexRemovesThenInsertsAndClamps) {
  struct Row {
    int from;
    int to;
    std::string order;
  };
  // The child is taken out first and the target counts in the shortened list. For {1, 3}, 01234
  // becomes 0234, and inserting 1 at index 3 gives 02314. Targets out of range are clamped: -5
  // goes to the front, 99 to the end.
  const Row rows[] = {{1, 3, "02314"}, {3, 1, "03124"}, {0, 0, "01234"}, {4, -5, "40123"}, {0, 99, "12340"},
                      {2, 4, "01342"}};
  for (const Row& row : rows) {
    GameObject& root = driver->CreateObject("root");
    for (int i = 0; i < 5; ++i) root.CreateChild(std::to_string(i));
    root.GetChild(static_cast<std::size_t>(row.from)).SetSiblingIndex(row.to);
    std::string order;
    for (std::size_t i = 0; i < root.childCount(); ++i) {
      order += root.GetChild(i).name();
      // Checks the neighbours too, whose indices shift when a child moves.
      EXPECT_EQ(root.GetChild(i).GetSiblingIndex(), static_cast<int>(i));
    }
    EXPECT_EQ(order, row.order) << row.from << " -> " << row.to;
  }
}

TEST_F(ObjectTest, ObjectsAddedAndDestroyedDuringAFrame) {
  GameObject& root = driver->CreateObject("root");
  auto& first = root.AddComponent<Recorder>("first");
  auto& victim = root.CreateChild("v").AddComponent<Recorder>("victim");
  driver.Step();
  Take();
  // During its Update, `first` destroys a later component's object and adds a new component.
  first.onUpdate = [&](Recorder& self) {
    // The victim would update later in this same pass. Its OnDisable runs at once and its Update
    // is skipped, while OnDestroy waits for the end of the frame.
    driver->Destroy(victim.gameObject());
    self.gameObject().CreateChild("n").AddComponent<Recorder>("new");
    self.onUpdate = nullptr;
  };
  driver.Step();
  // The new component wakes during the pass but gets no Start, Update or LateUpdate until the next
  // frame.
  EXPECT_EQ(Take(), (Lines{"first.Update", "victim.OnDisable", "new.Awake", "new.OnEnable", "first.LateUpdate",
                           "victim.OnDestroy"}));
  driver.Step();
  EXPECT_EQ(Take(), (Lines{"new.Start", "first.Update", "new.Update", "first.LateUpdate", "new.LateUpdate"}));
  // "v" is gone and "n" has taken its place as the one child.
  EXPECT_EQ(root.childCount(), 1u);
}

TEST_F(ObjectTest, OnDisableAlwaysPrecedesOnDestroyAndDestroyFromOnDestroyJoinsTheFlush) {
  GameObject& a = driver->CreateObject("a");
  GameObject& b = driver->CreateObject("b");
  // Destroys b from inside the flush that is already destroying a.
  a.AddComponent<Recorder>("a").onDestroy = [&](Recorder&) { driver->Destroy(b); };
  b.AddComponent<Recorder>("b");
  driver.Step();
  Take();
  driver->Destroy(a);
  driver.Step();
  // b still had its normal updates, because it was alive until the flush. Destroyed there, it goes
  // through OnDisable and OnDestroy in the same flush instead of waiting a frame.
  EXPECT_EQ(Take(), (Lines{"a.OnDisable", "b.Update", "b.LateUpdate", "a.OnDestroy", "b.OnDisable", "b.OnDestroy"}));
  EXPECT_EQ(driver->ActiveScene().rootCount(), 0u);
}

TEST_F(ObjectTest, SceneLoadReplacesTheSceneKeepsSurvivorsAndCanHoldActivation) {
  // The function given here builds the scene's objects when the scene is activated, not when it is
  // added.
  driver->AddScene("first", [](Scene& s) { s.CreateObject("f").AddComponent<Recorder>("f"); });
  driver->AddScene("second", [](Scene& s) { s.CreateObject("s").AddComponent<Recorder>("s"); });
  driver->LoadScene("first");
  driver.Step();
  GameObject& keeper = driver->CreateObject("keeper");
  keeper.AddComponent<Recorder>("k");
  // Moves the object out of the loaded scene, so replacing that scene leaves it alone.
  driver->DontDestroyOnLoad(keeper);
  Take();

  SceneLoad load = driver->LoadScene("second");
  // While activation is held, progress stops at 0.9, the old scene stays active and nothing of the
  // new one is built, however many frames pass.
  load.SetAllowSceneActivation(false);
  driver.Step(3);
  EXPECT_FLOAT_EQ(load.progress(), 0.9f);
  EXPECT_FALSE(load.isDone());
  EXPECT_EQ(driver->ActiveScene().name(), "first");
  // A search from position 0 alone tells whether the line starts with "s.".
  for (const std::string& line : Take()) EXPECT_EQ(line.rfind("s.", 0), std::string::npos) << line;

  load.SetAllowSceneActivation(true);
  driver.Step();
  EXPECT_TRUE(load.isDone());
  EXPECT_EQ(driver->ActiveScene().name(), "second");
  EXPECT_EQ(driver->Time().timeSinceLevelLoad, 0.0);
  // One frame does the whole exchange: the old scene is disabled and destroyed before the new one
  // wakes, and the new objects start and update in that same frame. The survivor gets no second
  // Awake or Start.
  EXPECT_EQ(Take(), (Lines{"f.OnDisable", "f.OnDestroy", "s.Awake", "s.OnEnable", "s.Start", "k.Update",
                           "s.Update", "k.LateUpdate", "s.LateUpdate"}));
  EXPECT_TRUE(Handle<GameObject>(keeper));
}

// A component of which one instance lives on across scenes. The first to wake claims the static
// pointer and its object moves to the survivor scene; a later one finds the pointer taken and
// destroys its own object.
class Keeper : public Component {
public:
  static Keeper* instance;

protected:
  void Awake() override { ClaimSurvivingInstance(instance, *this); }
  // A rejected second instance passes through here too and must leave the pointer to the first one
  // alone.
  void OnDestroy() override { ReleaseInstance(instance, *this); }
};
Keeper* Keeper::instance = nullptr;

TEST_F(ObjectTest, SecondInstanceOfASurvivorDestroysItselfAtOnce) {
  auto& first = driver->CreateObject("k1").AddComponent<Keeper>();
  EXPECT_EQ(Keeper::instance, &first);
  auto& second = driver->CreateObject("k2").AddComponent<Keeper>();
  EXPECT_EQ(Keeper::instance, &first);
  // The rejection happens inside AddComponent, yet the returned reference can be used until the
  // frame's destroy phase.
  EXPECT_FALSE(second.isActiveAndEnabled());
  EXPECT_TRUE(second.IsDestroying());
  driver.Step();
  EXPECT_EQ(driver->SurvivorScene().rootCount(), 1u);
  driver->Destroy(first.gameObject());
  driver.Step();
  EXPECT_EQ(Keeper::instance, nullptr);
}

TEST_F(ObjectTest, SurvivorLeavingItsSceneWhileWakingDoesNotSkipTheNextRoot) {
  driver->AddScene("boot", [](Scene& s) {
    // Waking this object moves its root to the survivor scene while the boot scene is still waking
    // its roots. "next" must get its turn although the list became shorter.
    s.CreateObject("keeper").AddComponent<Keeper>();
    s.CreateObject("next").AddComponent<Recorder>("next");
  });
  driver->LoadScene("boot");
  driver.Step();
  EXPECT_EQ(Take(), (Lines{"next.Awake", "next.OnEnable", "next.Start", "next.Update", "next.LateUpdate"}));
  EXPECT_EQ(driver->SurvivorScene().rootCount(), 1u);
  EXPECT_EQ(driver->ActiveScene().rootCount(), 1u);
  // Reloading the scene: its new keeper meets the surviving one and goes.
  driver->LoadScene("boot");
  driver.Step(2);
  EXPECT_EQ(driver->SurvivorScene().rootCount(), 1u);
  EXPECT_EQ(driver->ActiveScene().rootCount(), 1u);
  // The pointer is static and outlives the driver, so the survivor is destroyed here to set it
  // back to null for the next test.
  driver->Destroy(Keeper::instance->gameObject());
  driver.Step();
}

} // namespace
} // namespace qb
