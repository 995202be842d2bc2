// The local user's identity (display name, store user id) and the catalogue of official word-dictionary names the
// server sends; it also answers the name and avatar of any player id: from the current room, else from the
// room-player cache, else a fixed placeholder. The state is static; the component sets it up when it wakes.
// Main thread only.
#pragma once

#include "engine/core/Component.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qb {

class UserInfo : public Component {
public:
  static inline std::string userCustomName; // the local user's display name
  static inline std::string zeltID;         // the local user's store user id
  static inline std::string userCustomDesc; // nothing reads it
  static inline std::vector<std::string> dictionarySelection;                     // every official name, in category order
  static inline std::map<std::string, std::vector<std::string>> dictionarySelectionV2; // by category, plus "全部"
  static inline std::set<std::string> officalHotWDs;
  static inline std::set<std::string> officalNewWDs;

  static constexpr const char* kLeftRoomName = "未知玩家(已退房)";
  static constexpr const char* kLeftName = "未知玩家(已离开)";
  // The avatar text of the empty avatar: Base64 of 40 zero bytes.
  static const std::string& EmptyAvatar();

  // After sign-in: the name is the player record's; a store user's nick replaces an empty name and its id becomes
  // zeltID. Without a store user only the name is set.
  static void SetZELTInfo(const std::string& storeUserId, const std::string& storeNickName);
  static void SetZELTInfo();
  // The development account without a store sign-in: the record's name, or "U_" and TcbData.fakeZeltId.
  static void SetFakeInfo();

  // The catalogue from the official word lists: categories in reply order, their names appended to
  // dictionarySelection and to the "全部" list; every list of dictionarySelectionV2 sorted hot names first, then new
  // ones, then by name (code point order). Categories missing from a later reply stay.
  static void FillDictionaryCatalogue(const std::vector<std::pair<std::string, std::vector<std::string>>>& wordKey,
                                      const std::vector<std::string>& hotWD, const std::vector<std::string>& newWD);

  static std::string GetPlayerName(const std::string& playerID);
  // The name and the avatar text (Base64 of the 40-byte avatar record); the empty avatar where none can be read.
  static std::pair<std::string, std::string> GetPlayerNameAndIconSeed(const std::string& playerID);

  // "00000" format of C#: at least five digits, the minus sign in front.
  static std::string FormatFiveDigits(int value);

protected:
  void Awake() override;
};

} // namespace qb
