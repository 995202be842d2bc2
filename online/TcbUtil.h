// The game's gateway to the cloud backend: creating the cloud client, one sign-in attempt with a login ticket that
// loads the player record through cl_getInitData, the decoder of the compressed item table, the time stamp and MD5
// helpers of the signed endpoints, and the room and word-dictionary cloud functions. Main thread only; the
// decoder's storage is reused and not re-entrant.
#pragma once

#include "engine/routine/Task.h"
#include "online/CreateRoomResponse.h"
#include "online/GetUploadedResponse.h"
#include "online/LittleEndianReader.h"
#include "online/QueryCustomWordDictResponse.h"
#include "online/RandomJoinResponse.h"
#include "online/RoomListResponse.h"
#include "online/SearchRoomResponse.h"
#include "online/SearchWDResponse.h"
#include "online/UploadCustomWordDictResponse.h"
#include "online/UploadWordDictInfo.h"
#include "online/WordDictInfo.h"
#include "platform/cloud/CloudClient.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class CloudReply;

class TcbUtil {
public:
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
  // The dictionaries go into WordShopContainer, then to the callback (success only).
  using DictListCallback = std::function<void(const std::vector<UploadWordDictInfo>&)>;
  static Task<SearchWDResponse> SearchWD(std::string wdName, DictListCallback cb);
  static Task<QueryCustomWordDictResponse> QueryCustomWordDict(std::uint64_t timeStamp, std::int32_t withoutWords,
                                                               DictListCallback cb);
  static Task<GetUploadedResponse> GetUploadedDict(std::function<void()> cb);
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
