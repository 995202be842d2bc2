// The error-code table: server error codes and their Chinese messages, read from a packaged text of line pairs
// (a code, then its message) on a worker task when the component starts, and published on the main thread.
#pragma once

#include "engine/core/Async.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qb {

class ErrorCodeMessages : public Component {
public:
  using Table = std::unordered_map<std::int32_t, std::string>;

  // What one parse of the text gives: the pairs read, and where (1-based line) and why it stopped early.
  struct ParseResult {
    Table msg;
    int stopLine = 0; // 0: the whole text was read
    std::string stopReason; // for the log
  };

  // The packaged text of the table (UTF-8).
  std::string textAsset;

  // Set once the table has been loaded; cleared when that component is destroyed.
  static ErrorCodeMessages* instance;
  static Table msg;

  // The packaged table: error_codes.txt in the asset folder (AssetFolder).
  static std::filesystem::path AssetPath();
  // The component on a new child of `parent`, holding the packaged table's text (empty, with an error logged, when
  // it cannot be read or is over kMaxAssetBytes: the table then stays empty and is never reported loaded); the
  // table loads when the component starts.
  static ErrorCodeMessages& Build(GameObject& parent, const std::filesystem::path& asset = AssetPath());
  static constexpr std::uintmax_t kMaxAssetBytes = 1 << 20;

  // Reads the text as line pairs until it ends. A code line that is not a decimal 32-bit integer, a code already in
  // the table, or a code without a message line ends the parse; the pairs read before it stay. Lines end at "\n",
  // "\r\n" or "\r"; a leading byte-order mark is skipped. Safe on any thread: it touches no shared state.
  static ParseResult Init(std::string_view bytes);

  // The table's message for the code, or "错误码:" and the code while the table is not loaded or lacks it.
  static std::string GetErrorMessage(std::int32_t errorCode);

protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

private:
  Async<ParseResult> parse_;
  bool polling_ = false;
  bool assetMissing_ = false; // Build could not read the packaged text
};

} // namespace qb
