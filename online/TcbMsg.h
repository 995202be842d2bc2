// The batched stream of player operations: every change of the player record the server must confirm or store is
// queued here as a typed operation, packed with its neighbours into a binary batch and sent through the cloud
// function cl_operation, one batch in flight at a time, at most once per `interval`. A batch is resent unchanged
// (same bytes, same send index) after a failure, a time-out or a rate limit; the backend applies a batch once per
// (device, send index, bytes), so resends never apply twice. The queue, the batch not yet answered and the next send
// index are kept in the settings store, so neither a restart nor a refused call loses a change the game has already
// shown; the send index keeps counting across restarts. Every callback a sender gives is answered exactly once:
// true when its batch's reply was applied, false when the batch was dropped. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/routine/RoutineHandle.h"
#include "engine/routine/Task.h"
#include "online/OperationReplies.h"
#include "shell/ErrorDialog.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

enum class OperationType : std::uint8_t {
  ChangeEquip = 2,
  InitName = 3,
  CostCreditViaShop = 10,
  CostGoldViaShop = 11,
  ChangeSex = 31,
  SendReqireResponseData = 100, // the type of a batch without an operation that awaits a reply
  CorssDay = 101,
  AddCreditViaAd = 110,
  AddGoldViaAd = 111,
  OpenChest = 120,
  SyncPInfo = 130,
  GetChangeNameCard = 131,
  ChangeName = 132,
  BlackList = 133,
  SendEnd = 255, // the end byte of a batch
};

// Answered once: true after the reply of the operation's batch was applied, false when the batch was dropped.
using OperationCallback = std::function<void(bool applied)>;

struct TcbRequest {
  qb::OperationType OperationType = qb::OperationType::SendEnd;
  std::uint8_t byteParam = 0;
  std::int32_t intParam1 = 0;
  std::int32_t intParam2 = 0;
  std::string strParam;
  OperationCallback cb;
};

// One batch: its cl_operation argument, its send index and the callbacks of its operations.
struct TcbBatch {
  ReqSaveData save;
  std::int32_t index = 0;
  std::vector<OperationCallback> callbacks;
};

// The batch in flight: when it left, the routine awaiting its answer and that routine's generation.
struct TcbBatchInFlight {
  double start = 0;
  RoutineHandle routine;
  TcbBatch batch;
  std::uint64_t generation = 0;
};

class TcbMsg : public Component {
public:
  static constexpr double kTimeoutSeconds = 15;      // a batch unanswered this long is sent again
  static constexpr double kTokenRefreshSeconds = 2800;
  static constexpr double kRetrySeconds = 15;         // the wait after a refusal that may pass
  static constexpr std::size_t kBatchBytes = 4096;    // a batch ends once it holds more than this
  static constexpr int kUnreadableReplies = 3;        // a batch whose reply cannot be read this often is dropped
  static constexpr const char* kStoreKey = "tcb_operations";

  using Batch = TcbBatch;

  static inline TcbMsg* Instance = nullptr;

  float interval = 1.5f;
  // Where a server error and a refused name are shown; without one they are only logged.
  Handle<ErrorDialog> errorDialog;

  // The senders: each queues one operation on Instance (nothing leaves at once). Without an instance the
  // operation is refused with a log line and its callback answered false.
  static void SendChangeEquip(std::uint8_t bodyPart, std::int32_t itemId);
  static void SendInitName(const std::string& name); // nothing for an empty name
  static void SendShopUseGold(std::int32_t itemId, std::int32_t count);
  static void SendShopUseCredit(std::int32_t itemId, std::int32_t count);
  static void SendChangeSex(std::uint8_t sex);
  static void SendCorssDay();
  // "74" earns credit, "75" gold; any other advert id queues nothing and answers nothing.
  static void SendViewAD(OperationCallback gain, std::string_view advertId);
  static void SendOpenChest(std::int32_t chestId, std::int32_t count);
  static void SendSyncFeedBack(OperationCallback callback);
  static void SendGetChangeNameCard(OperationCallback callback);
  static void SendChangeName(const std::string& name, OperationCallback callback);
  static void SendOpBlackList(std::uint8_t action, const std::string& targetStoreId);

  // Whether a queued operation carries a change the record already shows (dressing, a purchase, the sex): a
  // profile sync answered meanwhile does not hold it yet.
  bool HoldsLocalChanges() const;

  // --- The wire, for the stream and its tests ---------------------------------------------------------------
  // Whether an operation of this type awaits a reply (and so ends its batch).
  static bool AwaitsReply(OperationType type) { return static_cast<std::uint8_t>(type) >= 101; }
  // The string escaping of batch strings: letters, digits and "-_.!*()" kept, space "+", other bytes "%xx".
  static std::string UrlEncodeForStream(std::string_view text);
  // Appends an operation's bytes; false (nothing appended) for a type that cannot be written.
  static bool WriteOperation(std::vector<std::uint8_t>& out, const TcbRequest& request);
  // Builds the next batch from the head of `queue` (taking what it packs), with the device id and send index.
  static Batch BuildBatch(std::deque<TcbRequest>& queue, std::string_view deviceId, std::int32_t sendIndex,
                          std::vector<std::uint8_t>& buffer);
  // A successful reply (the result's "Data" text) applied to the player record for the batch type: false with
  // `error` when it cannot be read (nothing is then changed). `nameAccepted` tells a name change's outcome.
  static bool ApplyReply(std::int32_t batchType, std::string_view data, std::string& error, bool& nameAccepted);
  // What a cl_operation result says: "ResultCode" (1 when missing), "Message" and the "Data" text.
  struct Result {
    std::int64_t code = 1;
    std::string message;
    std::string data;
  };
  static Result ReadResult(std::string_view json);

  // --- State, for tests -------------------------------------------------------------------------------------
  const std::deque<TcbRequest>& Queue() const { return reqLists_; }
  bool HasBatchInFlight() const { return sendingReq_.has_value(); }
  bool HasParkedBatch() const { return resendData_.has_value(); }
  std::int32_t NextSendIndex() const { return sendIndex_; }
  bool RefreshedViaExpired() const { return refreshViaExpired_; }

protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

private:
  static void Enqueue(TcbRequest request);
  void Launch(Batch batch);
  Routine SendRoutine(std::uint64_t generation);
  void Park();                  // the batch in flight waits for the next tick
  void Drop(const char* why);   // the batch in flight is given up; its callbacks answer false
  void Finish(bool nameAccepted);
  void CountUnreadable(const std::string& why);
  void AnswerWaiters();
  void Persist();
  void Restore();
  static double Now();

  std::deque<TcbRequest> reqLists_;
  std::optional<TcbBatchInFlight> sendingReq_;
  std::optional<Batch> resendData_;
  double lastUpdate_ = 0;
  std::int32_t sendIndex_ = 0;
  double lastTokenFreshDate_ = 0;
  bool refreshViaExpired_ = false;
  bool halted_ = false; // a server error has ended the game: nothing more is sent this run
  int unreadable_ = 0;  // unreadable replies to the batch in flight
  std::uint64_t generation_ = 0;
  std::vector<std::uint8_t> cachedStream_;
};

} // namespace qb
