// The game's gateway to the cloud backend: creating the cloud client, one sign-in attempt with a login ticket that
// loads the player record through cl_getInitData, the decoder of the compressed item table, the four signed HTTP
// endpoints (sign-in ticket, ban state, word lists, drawing report) with their time stamp and MD5 helpers, and the
// room and word-dictionary cloud functions. Main thread only; the decoder's storage is reused and not re-entrant.
// Salts, tokens, tickets, signatures, signature inputs and request URLs never reach the log or a callback's error
// text.
#pragma once

#include "engine/routine/Task.h"
#include "online/CreateRoomResponse.h"
#include "online/GetUploadedResponse.h"
#include "online/LittleEndianReader.h"
#include "online/PlayerData.h"
#include "online/QueryCustomWordDictResponse.h"
#include "online/RandomJoinResponse.h"
#include "online/RoomListResponse.h"
#include "online/SearchRoomResponse.h"
#include "online/SearchWDResponse.h"
#include "online/UploadCustomWordDictResponse.h"
#include "online/UploadWordDictInfo.h"
#include "online/WordDictInfo.h"
#include "platform/cloud/CloudClient.h"
#include "platform/json/JsonFields.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class CloudReply;

// The reply of loginV2.
struct LoginTicketInfo {
  std::string IMSign;      // the instant-messaging password of this account
  std::string IMId;        // the instant-messaging application id, decimal
  std::string LoginTicket; // the cloud login ticket
  std::string AToken;      // the room-server token

  static constexpr auto Fields() {
    using T = LoginTicketInfo;
    return json::FieldList(json::F("IMSign", &T::IMSign, 4096), json::F("IMId", &T::IMId, 64),
                           json::F("LoginTicket", &T::LoginTicket, 4096), json::F("AToken", &T::AToken, 4096));
  }
};

// A signed request: its URL and the text its signature was computed over (for tests; never logged).
struct SignedUrl {
  std::string url;
  std::string signInput;
};

class TcbUtil {
public:
  // The reply of wd2: official dictionary names by category, the hot and the new ones, and the start-up notice.
  struct WordsInfo {
    json::OrderedMap<std::vector<std::string>> wordKey;
    std::vector<std::string> hotWD;
    std::vector<std::string> newWD;
    std::string notice;

    static constexpr auto Fields() {
      using T = WordsInfo;
      return json::FieldList(json::F("wordKey", &T::wordKey, 1024), json::F("hotWD", &T::hotWD, 4096),
                             json::F("newWD", &T::newWD, 4096), json::F("notice", &T::notice, 65536));
    }
  };
  // Ban values: 0 not banned, above 0 banned until that time (ms since 1970 UTC), -1 the check failed.
  static constexpr std::int64_t kBanCheckFailed = -1;
  using TicketCallback = std::function<void(std::string ticketOrFailure, std::string imSignOrError,
                                            std::string imAppId, std::string roomToken)>;
  using BanCallback = std::function<void(std::int64_t ban)>;
  using WordsCallback = std::function<void(std::optional<WordsInfo> words)>;

  static constexpr long kRequestTimeoutMs = 60000;
  // The longest decompressed item text accepted: far above any real table (about 390,000 items), far below what
  // a hostile text could make a decoder allocate.
  static constexpr std::size_t kMaxItemTextUnits = std::size_t{1} << 22;

  // The cloud client, created by Init.
  static inline std::unique_ptr<cloud::CloudClient> App;
  // Where a sign-in with an empty player name queues the name initialisation with the local custom name; the
  // operation stream (TcbMsg) installs its SendInitName here.
  static inline std::function<void(const std::string& name)> initNameQueue;

  // Creates the cloud client for the settings' environment (DrawGameSettings.EnvID, at DrawGameSettings.tcbURL)
  // with a request time-out of 60,000 ms. Called once, before any other cloud operation.
  static void Init();
  // The same with a given client (tests hand in a fake).
  static void Init(std::unique_ptr<cloud::CloudClient> client, std::string envId);
  // The base URL of the signed endpoints (DrawGameSettings.tcbURL); empty when the settings could not be loaded.
  static std::string BaseUrl();

  // One sign-in attempt: true on success, false when the backend refuses; throws (failing the routine) when a
  // step fails: the function call itself, or a missing or malformed value of its result.
  static Task<bool> LoginWithTicket(std::string ticket, std::string token);

  // The signed endpoints. Each waits one frame, then sends one request and, but for Report, ends by calling its
  // callback exactly once. GetLoginTicket answers (ticket, IM password, IM application id, room-server token),
  // or ("Exception", why, "", "") when the request could not be made, ("", "", "", "") when no answer came,
  // ("Error", the transport error or the backend's two-character code, "", "") when it failed.
  static Routine GetLoginTicket(std::string zeltId, std::string accessToken, TicketCallback callback);
  static Routine GetBan(std::string player, BanCallback callback);
  static Routine GetKeyWords(std::string player, WordsCallback callback);
  // Sends nothing for an empty paint or a negative chain index; the outcome is only logged.
  static Routine Report(std::string player, std::int32_t chainIndex, std::string targetPlayer, std::string paint,
                        std::string roomId, std::string note);

  // The signed URLs, from the base address, the time stamp in ms and the salt.
  static SignedUrl LoginTicketUrl(std::string_view base, std::int64_t timestampMs, std::string_view zeltId,
                                  std::string_view accessToken, std::string_view loginSalt);
  static SignedUrl BanUrl(std::string_view base, std::int64_t timestampMs, std::string_view player,
                          std::string_view signSalt);
  static SignedUrl KeyWordsUrl(std::string_view base, std::int64_t timestampMs, std::string_view player,
                               std::string_view signSalt);
  static SignedUrl ReportUrl(std::string_view base, std::int64_t timestampMs, std::string_view player,
                             std::string_view targetPlayer, std::string_view roomId, std::int32_t chainIndex,
                             std::string_view signSalt);
  // What the ticket callback gets for a loginV2 body that arrived.
  struct TicketAnswer {
    std::string first, second, third, fourth;
  };
  static TicketAnswer ReadLoginTicketBody(std::string_view body);
  // The ban value of a gb body, or -1 when it is not a JSON integer.
  static std::int64_t ReadBanBody(std::string_view body);

  // --- Room and word-dictionary cloud functions ---------------------------------------------------------------
  // Each awaited one first checks that the cloud client has a signed-in user with a unique id: without one it
  // answers "获取身份失败，请重新登录" without calling. A reply without data gives the operation's own text; a refusal
  // the server's message (empty when it has none). A failing cloud call, a "suc" that is neither true nor false,
  // or a granted reply missing a value or holding one that does not read, fails the task.
  static constexpr const char* kNoIdentityText = "获取身份失败，请重新登录";

  // Where room creation stores the settings the owner's first connection sends to the fresh room (private flag,
  // the room password setting, capacity, settings JSON text); the network manager installs it.
  static inline std::function<void(bool isPrivate, std::int32_t password, std::int32_t maxPlayers,
                                   const std::string& customProperties)>
      storeCreateRoomSetting;

  // cl_createRoom_uos. `customProperties` is the JSON text of the room's settings; it and the other arguments
  // go only into the stored setting: the function receives the device id and the date.
  static Task<CreateRoomResponse> CreateRoom(std::uint32_t maxPlayers, bool isPrivate, std::string customProperties);
  static Task<SearchRoomResponse> SearchRoom(std::string roomId);
  static Task<RandomJoinResponse> RandomJoinRoom();
  // One batch of the room list from `cursor`, with the filters of GameOptional.
  static Task<RoomListResponse> RoomList(std::int32_t cursor);
  // The dictionaries of a reply go to the callback, on success only; the dictionary store (content/) applies them.
  using DictListCallback = std::function<void(const std::vector<UploadWordDictInfo>&)>;
  // The player's uploads and the review states of later updates ("PassExtraData": name -> state).
  using UploadedCallback = std::function<void(std::vector<UploadWordDictInfo> uploads,
                                              const std::vector<std::pair<std::string, std::int32_t>>& passExtra)>;
  static Task<SearchWDResponse> SearchWD(std::string wdName, DictListCallback cb);
  static Task<QueryCustomWordDictResponse> QueryCustomWordDict(std::uint64_t timeStamp, std::int32_t withoutWords,
                                                               DictListCallback cb);
  static Task<GetUploadedResponse> GetUploadedDict(UploadedCallback cb);
  static Task<UploadCustomWordDictResponse> UploadCustomWordDict(WordDictInfo wdi);
  // Starts the report and returns: not awaited, no identity check, the result is not read.
  static void ReportWD(std::string wdName, std::string reason);

  // Whole seconds from 1970-01-01 00:00 UTC, the fraction cut off toward zero.
  static std::int64_t GetTimeStamp(std::chrono::system_clock::time_point utc);
  // MD5 as 32 lower-case hexadecimal digits.
  static std::string ComputeContentMd5(std::span<const std::uint8_t> bytes);
  static std::string ComputeContentMd5(std::string_view bytes);

  // The item table, step by step. Each step returns false with a log line on malformed input.
  // 1. LZW over UTF-16 code units; the output is left in decodeSB.
  static bool OnDecodeRecvBinraryData(std::u16string_view text);
  // 2. Base64 into s2cStream at position 0; s2cReader then reads exactly the decoded bytes.
  static bool OnRecvBinraryData(std::u16string_view base64Text);
  // 3. An int32 count and count pairs (int32 item id, int32 amount); the first pair of a repeated id wins.
  static bool ParseItems(LittleEndianReader& reader, std::map<std::int32_t, std::int32_t>& items);
  // All three: true with the table, or false with an empty table.
  static bool DecodeItemTable(std::u16string_view text, std::map<std::int32_t, std::int32_t>& items);
  // The wardrobe of a player record: "Equip" (sex -> body part -> worn item id, keys as decimal text) and "Items"
  // (the compressed item table). Both are taken, or neither: false with `error` when one is missing or unreadable.
  using EquipMap = decltype(PlayerData::Equip);
  static bool ReadWardrobe(const CloudReply& reply, EquipMap& equip, std::map<std::int32_t, std::int32_t>& items,
                           std::string& error);

  // The decoder's reusable storage.
  struct DictEntry {
    std::uint32_t prefix; // code of the phrase without its last letter
    char16_t last;        // its last letter
    char16_t first;       // its first letter
    std::uint32_t length; // letters in the phrase
  };
  static inline std::vector<DictEntry> decodeDict; // code - 256 -> phrase
  static inline std::u16string decodeSB;           // the decompressed text
  static inline std::uint32_t oldPhrase = 0;       // code of the previous phrase
  static inline std::vector<std::uint8_t> s2cStream;
  static inline LittleEndianReader s2cReader;

private:
  static void FillPlayerData(const CloudReply& reply);
};

} // namespace qb
