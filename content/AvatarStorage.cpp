/*
 * Turns the collections read from the catalogue file into two item maps, one per sex, and answers
 * look-ups from them. Build stores the raw collections, Awake publishes the component through the
 * static instance and resets maps and counts, and Start runs Load, which fills them. The static
 * look-ups go through that instance and come back empty-handed without one. Pointers they return
 * lead into the maps' own vectors, so they hold only while the maps stay unchanged.
 */
#include "content/AvatarStorage.h"

#include "content/AvatarCatalogueFile.h"
#include "content/AvatarIcon.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "room/NetworkManager.h"

namespace qb {

void AvatarItemMap::Put(AvatarData item) {
  // The index offered is the size before the push, which is where push_back then puts a new item.
  // For an id already present try_emplace keeps the stored index, so the replacement takes the old
  // position.
  const auto [it, added] = index_.try_emplace(item.id, items_.size());
  if (added)
    items_.push_back(std::move(item));
  else
    items_[it->second] = std::move(item);
}

const AvatarData* AvatarItemMap::Find(std::int32_t id) const {
  const auto it = index_.find(id);
  return it == index_.end() ? nullptr : &items_[it->second];
}

AvatarStorage& AvatarStorage::Build(GameObject& parent, const std::string& path) {
  AvatarStorage& storage = parent.CreateChild("AvatarStorage").AddComponent<AvatarStorage>();
  AvatarCatalogueRead read = LoadAvatarCatalogueFile(path);
  // Set after the component is added: Awake does not read the collections, they only have to be
  // here by Start.
  storage.allCollections = std::move(read.collections);
  return storage;
}

void AvatarStorage::Awake() {
  instance = this;
  instanceExist = true;
  // Captures nothing and asks the static look-up, so the hook follows whichever storage is the
  // current instance.
  NetworkManager::findCatalogueItem = [](std::int32_t itemID) -> const AvatarItem* { return TryGetData(itemID); };
  runtimeReferences = {};
  femaleRuntimeReferences = {};
  counter.fill(0);
}

void AvatarStorage::Start() { Load(); }

void AvatarStorage::OnDestroy() {
  // If a second storage woke before this one is destroyed, instance already names the second, and
  // clearing the state here would cut off the live catalogue.
  if (instance != this) return;
  instanceExist = false;
  instance = nullptr;
  NetworkManager::findCatalogueItem = nullptr;
}

void AvatarStorage::Load() {
  IsReady = false;
  // Icons that the editor data did not bring are composed from the items' own pictures, framed as the shop shows
  // them: face parts and accessories over the sex's first head, lower garments over bare legs.
  AvatarPicturePtr heads[2];
  // A pass of its own, since items listed before the first head need its picture too. A head
  // without a sprite leaves the slot empty, so the next head of that sex can fill it.
  for (const AvatarDataCollection& collection : allCollections)
    for (const AvatarData& item : collection.avatarData)
      if (item.bodyPart == AvatarBodyPart::Head && !heads[collection.isMale ? 1 : 0])
        heads[collection.isMale ? 1 : 0] = item.sprite;

  for (const AvatarDataCollection& collection : allCollections) {
    for (const AvatarData& source : collection.avatarData) {
      // Works on a copy: allCollections keeps the ids from the file, and the runtime id is derived
      // from them.
      AvatarData item = source;
      item.id = AvatarRuntimeId(source.id, collection.id, collection.isMale);
      item.sex = collection.isMale ? AvatarSex::Male : AvatarSex::Female;
      if (!item.icon) item.icon = MakeAvatarIcon(item, heads[collection.isMale ? 1 : 0]);
      const auto part = static_cast<std::size_t>(item.bodyPart);
      // Hair has value 1, so a male hair item raises counter[1] and a female one counter[11]. The
      // unsigned cast turns a negative part into a huge number, so one comparison rejects both
      // ends.
      if (part < static_cast<std::size_t>(kAvatarBodyPartCount)) ++counter[(collection.isMale ? 0 : 10) + part];
      (collection.isMale ? runtimeReferences : femaleRuntimeReferences).Put(std::move(item));
    }
  }
  IsReady = true;
  log::Info("avatar catalogue ready: {} male and {} female items", runtimeReferences.Size(),
            femaleRuntimeReferences.Size());
}

const AvatarData* AvatarStorage::TryGetData(std::int32_t itemID) {
  const bool male = itemID >= 10'000'000 && itemID <= 19'999'999;
  return TryGetData(male ? AvatarSex::Male : AvatarSex::Female, itemID);
}

const AvatarData* AvatarStorage::TryGetData(AvatarSex sex, std::int32_t itemID) {
  if (!instance) return nullptr;
  return instance->Map(sex == AvatarSex::Male).Find(itemID);
}

const AvatarData* AvatarStorage::TryGet(std::int32_t key) const {
  if (const AvatarData* male = runtimeReferences.Find(key)) return male;
  return femaleRuntimeReferences.Find(key);
}

const AvatarData* AvatarStorage::TryGetSprite(std::int32_t key) { return instance ? instance->TryGet(key) : nullptr; }

void AvatarStorage::TryGetDataOfPart(AvatarSex sex, AvatarBodyPart part, std::vector<AvatarData>& result) {
  if (!instance) return;
  for (const AvatarData& item : instance->Map(sex == AvatarSex::Male).Items())
    if (item.bodyPart == part) result.push_back(item);
}

std::vector<std::pair<std::int32_t, const AvatarData*>> AvatarStorage::GetPartArray(AvatarBodyPart part, bool isMale) {
  std::vector<std::pair<std::int32_t, const AvatarData*>> result;
  if (!instance) return result;
  for (const AvatarData& item : instance->Map(isMale).Items())
    if (item.bodyPart == part) result.emplace_back(item.id, &item);
  return result;
}

std::int32_t AvatarStorage::GetBodyPartCount(AvatarSex sex, AvatarBodyPart part) {
  const auto index = static_cast<std::size_t>(part);
  if (!instance || index >= static_cast<std::size_t>(kAvatarBodyPartCount)) return 0;
  return instance->counter[(sex == AvatarSex::Male ? 0 : 10) + index];
}

std::int32_t AvatarStorage::Draw(bool isMale, AvatarBodyPart part, bool mayBeEmpty) const {
  const auto items = GetPartArray(part, isMale);
  const int n = static_cast<int>(items.size());
  // An index equal to n stands for no item: with 4 items and mayBeEmpty, a draw of 4 gives id 0.
  // The same test covers a part without items, where no index would be valid.
  const int k = Random::Shared().Range(0, mayBeEmpty ? n + 1 : n);
  return k >= n ? 0 : items[static_cast<std::size_t>(k)].first;
}

AvatarRepresent AvatarStorage::RandomGenerate(bool isMale) {
  AvatarRepresent r;
  if (!instance) return r;
  const AvatarStorage& s = *instance;
  r.accessoryID = s.Draw(isMale, AvatarBodyPart::Accessory, true);
  r.headID = s.Draw(isMale, AvatarBodyPart::Head, false);
  r.hairID = s.Draw(isMale, AvatarBodyPart::Hair, false);
  r.mouthID = s.Draw(isMale, AvatarBodyPart::Mouth, false);
  r.eyeID = s.Draw(isMale, AvatarBodyPart::Eye, false);
  r.clothID = s.Draw(isMale, AvatarBodyPart::Cloth, true);
  // A cloth takes the place of body and pants, so those two are drawn only when the cloth came out
  // as 0.
  if (r.clothID == 0) {
    r.clothID = s.Draw(isMale, AvatarBodyPart::Body, false);
    r.pantsID = s.Draw(isMale, AvatarBodyPart::Pants, false);
  }
  r.socksID = s.Draw(isMale, AvatarBodyPart::Socks, true);
  r.shoesID = s.Draw(isMale, AvatarBodyPart::Shoes, false);
  return r;
}

} // namespace qb
