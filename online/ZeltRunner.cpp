#include "online/ZeltRunner.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <algorithm>

namespace qb {

void ZeltRunner::AddComponent(IZELTComponent& component) {
  if (!runner) {
    GameObject& object = Engine::Current().ActiveScene().CreateObject("ZELT RUNNER");
    object.AddComponent<ZeltRunner>();
    Engine::Current().DontDestroyOnLoad(object);
  }
  // Listeners live for the whole program and are registered on every start-up: each is polled once a frame.
  if (std::find(runner->components.begin(), runner->components.end(), &component) == runner->components.end())
    runner->components.push_back(&component);
}

void ZeltRunner::Awake() {
  runner = this;
  components.reserve(5);
}

void ZeltRunner::Update() {
  for (IZELTComponent* component : components) {
    bool shouldQuit = false;
    component->Update(shouldQuit);
    if (shouldQuit) {
      Engine::Current().Quit();
      return;
    }
  }
}

void ZeltRunner::OnDestroy() {
  if (runner == this) runner = nullptr;
}

} // namespace qb
