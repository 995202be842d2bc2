// The item catalogue: one component in the game scene, reachable through static state while it lives. It turns
// the editor-made collections into one map of items per sex keyed by runtime id (kept in catalogue order) and
// counts the items per sex and body part. Loads on its first frame; look-ups before that find nothing. Main thread
// only.
#pragma once

#include "content/AvatarData.h"
#include "room/wire/AvatarRepresent.h"
#include "engine/core/Component.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qb {

class GameObject;

// Items by runtime id, enumerated in insertion order; storing an id again replaces the item in its place.
class AvatarItemMap {
public:
  void Put(AvatarData item);
  const AvatarData* Find(std::int32_t id) const;
  const std::vector<AvatarData>& Items() const { return items_; }
  std::size_t Size() const { return items_.size(); }

private:
  std::vector<AvatarData> items_;
  std::unordered_map<std::int32_t, std::size_t> index_;
};

class AvatarStorage : public Component {
public:
  static constexpr int avatarBodyPartCount = kAvatarBodyPartCount;

  // The catalogue component on a new child of `parent`, with the collections of the catalogue file at `path`
  // (problems are logged; a file that cannot be read leaves the catalogue empty). It loads on its first frame.
  static AvatarStorage& Build(GameObject& parent, const std::string& path);

  static inline AvatarStorage* instance = nullptr;
  static inline bool instanceExist = false;

  // Editor data, set before the component wakes.
  std::vector<AvatarDataCollection> allCollections;
  AvatarItemMap runtimeReferences;       // male items
  AvatarItemMap femaleRuntimeReferences; // female items
  // Items per body part: [bodyPart] for male, [10 + bodyPart] for female.
  std::array<std::int32_t, 2 * kAvatarBodyPartCount> counter{};
  bool IsReady = false;

  // Male when 10,000,000 <= itemID <= 19,999,999, female otherwise; that sex's map only. nullptr when missing or
  // when no catalogue has loaded.
  static const AvatarData* TryGetData(std::int32_t itemID);
  static const AvatarData* TryGetData(AvatarSex sex, std::int32_t itemID);
  // Male map first, then female.
  const AvatarData* TryGet(std::int32_t key) const;
  // TryGet on the live catalogue; nullptr without one.
  static const AvatarData* TryGetSprite(std::int32_t key);
  // Appends every item of that sex and part, in catalogue order.
  static void TryGetDataOfPart(AvatarSex sex, AvatarBodyPart part, std::vector<AvatarData>& result);
  static std::vector<std::pair<std::int32_t, const AvatarData*>> GetPartArray(AvatarBodyPart part, bool isMale);
  static std::int32_t GetBodyPartCount(AvatarSex sex, AvatarBodyPart part);
  // A random look drawn from the shared random generator; its sex is Female (the caller sets the one it wants).
  static AvatarRepresent RandomGenerate(bool isMale);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

private:
  void Load();
  const AvatarItemMap& Map(bool isMale) const { return isMale ? runtimeReferences : femaleRuntimeReferences; }
  std::int32_t Draw(bool isMale, AvatarBodyPart part, bool mayBeEmpty) const;
};

} // namespace qb
