// The error-code table: parse of the packaged text, the worker task that runs it, and the look-up.
#include "shell/ErrorCodeMessages.h"

#include "engine/core/Log.h"
#include "engine/core/Worker.h"
#include "shell/AssetFolder.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

namespace qb {

ErrorCodeMessages* ErrorCodeMessages::instance = nullptr;
ErrorCodeMessages::Table ErrorCodeMessages::msg;

namespace {

// Splits off the next line of `text` at `pos` (the line ends at "\n", "\r\n" or "\r"); false at the end.
bool NextLine(std::string_view text, std::size_t& pos, std::string_view& line) {
  if (pos >= text.size()) return false;
  std::size_t end = text.find_first_of("\r\n", pos);
  if (end == std::string_view::npos) {
    line = text.substr(pos);
    pos = text.size();
    return true;
  }
  line = text.substr(pos, end - pos);
  pos = end + 1;
  if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  return true;
}

// A decimal 32-bit integer, optionally signed, with spaces or tabs around it allowed.
std::optional<std::int32_t> ParseCode(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  if (!line.empty() && line.front() == '+') {
    line.remove_prefix(1);
    if (!line.empty() && line.front() == '-') return std::nullopt;
  }
  if (line.empty()) return std::nullopt;
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (error != std::errc() || end != line.data() + line.size()) return std::nullopt;
  return value;
}

} // namespace

ErrorCodeMessages::ParseResult ErrorCodeMessages::Init(std::string_view bytes) {
  ParseResult result;
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::size_t pos = 0;
  int lineNumber = 0;
  std::string_view codeLine;
  while (NextLine(bytes, pos, codeLine)) {
    ++lineNumber;
    std::optional<std::int32_t> code = ParseCode(codeLine);
    if (!code) {
      result.stopLine = lineNumber;
      result.stopReason = "不是有效的错误码";
      break;
    }
    std::string_view message;
    if (!NextLine(bytes, pos, message)) {
      result.stopLine = lineNumber;
      result.stopReason = "缺少消息行";
      break;
    }
    ++lineNumber;
    if (!result.msg.try_emplace(*code, message).second) {
      result.stopLine = lineNumber - 1;
      result.stopReason = "错误码重复";
      break;
    }
  }
  return result;
}

std::filesystem::path ErrorCodeMessages::AssetPath() {
  return AssetFolder() / "error_codes.txt";
}

ErrorCodeMessages& ErrorCodeMessages::Build(GameObject& parent, const std::filesystem::path& asset) {
  auto& table = parent.CreateChild("ErrorCodeMessages").AddComponent<ErrorCodeMessages>();
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(asset, ec);
  table.assetMissing_ = true;
  if (ec) {
    log::Error("error-code table {} cannot be read: {}", asset.string(), ec.message());
  } else if (size > kMaxAssetBytes) {
    log::Error("error-code table {} is {} bytes, over the bound of {}", asset.string(), size, kMaxAssetBytes);
  } else {
    std::ifstream in(asset, std::ios::binary);
    table.textAsset.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
      log::Error("error-code table {} cannot be read", asset.string());
      table.textAsset.clear();
    } else {
      table.assetMissing_ = false;
    }
  }
  return table;
}

std::string ErrorCodeMessages::GetErrorMessage(std::int32_t errorCode) {
  if (instance) {
    auto found = msg.find(errorCode);
    if (found != msg.end()) return found->second;
  }
  return "错误码:" + std::to_string(errorCode);
}

void ErrorCodeMessages::Start() {
  if (assetMissing_) {
    // Nothing to parse (the reason is in the log): the codes show as numbers.
    msg.clear();
    instance = this;
    return;
  }
  polling_ = true;
  // The worker owns its copy of the text; the main thread reads the result only once it is settled.
  parse_ = RunOnWorker([text = textAsset] { return Init(text); });
}

void ErrorCodeMessages::Update() {
  if (!polling_ || !parse_.IsDone()) return;
  polling_ = false;
  if (parse_.IsCompleted()) {
    ParseResult result = parse_.Result();
    msg = std::move(result.msg);
    if (result.stopLine == 0)
      log::Info("更新ErrorCode成功");
    else
      log::Warning("更新ErrorCode不完整: 第{}行{}, 保留{}条", result.stopLine, result.stopReason, msg.size());
  } else {
    msg.clear();
    log::Error("更新ErrorCode失败: {}", parse_.Error());
  }
  instance = this;
}

void ErrorCodeMessages::OnDestroy() {
  if (instance == this) instance = nullptr;
}

} // namespace qb
