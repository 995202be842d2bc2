#include "online/ZeltRunner.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace qb {

void ZeltRunner::AddComponent(IZELTComponent& component) {
  if (!runner) {
    GameObject& object = Engine::Current().ActiveScene().CreateObject("ZELT RUNNER");
    object.AddComponent<ZeltRunner>();
    Engine::Current().DontDestroyOnLoad(object);
  }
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
