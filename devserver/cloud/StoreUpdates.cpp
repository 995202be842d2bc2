// The update service.
#include "devserver/cloud/StoreUpdates.h"

#include "platform/json/JsonRecord.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace qb::devserver {

namespace {

// Answers the update check by comparing versions as lists of integers. ParseBuildVersion turns the
// text into such a list, and StoreUpdates parses the policy's two versions once, when the module
// is applied to a context, and captures them in the handler. A request is then tested in a fixed
// order: its parameters, the game, the oldest accepted version, the newest version.
constexpr std::size_t kMaxParts = 4;
constexpr std::size_t kMaxDigits = 6;

json::Json Answer(int code, std::string message) {
  json::Json body = json::Json::object();
  body["code"] = code;
  body["message"] = std::move(message);
  return body;
}

} // namespace

std::optional<std::vector<int>> ParseBuildVersion(std::string_view text) {
  std::vector<int> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dot = std::min(text.find('.', start), text.size());
    const std::string_view part = text.substr(start, dot - start);
    int value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The digit test is needed besides from_chars, which would accept a minus sign. The empty test
    // refuses "1..2", and the part count is tested before the push, so a fifth number fails.
    if (part.empty() || part.size() > kMaxDigits || part.find_first_not_of("0123456789") != std::string_view::npos ||
        ec != std::errc() || end != part.data() + part.size() || parts.size() == kMaxParts)
      return std::nullopt;
    parts.push_back(value);
    // Ends only when no dot follows the part. A trailing dot as in "1." therefore leads to one
    // more pass with an empty part, which is refused.
    if (dot == text.size()) break;
    start = dot + 1;
  }
  while (parts.size() > 1 && parts.back() == 0) parts.pop_back();
  return parts;
}

CloudRouteModule StoreUpdates(UpdatePolicy policy) {
  return [policy = std::move(policy)](CloudRouteContext& context) {
    // An empty policy version parses to nullopt, and the handler then skips that comparison.
    const std::optional<std::vector<int>> minimum = ParseBuildVersion(policy.minimumVersion);
    const std::optional<std::vector<int>> latest = ParseBuildVersion(policy.latestVersion);
    context.Server().Get(
        "/store/v1/update-check", [policy, minimum, latest](const httplib::Request& req, httplib::Response& res) {
          const std::optional<std::vector<int>> version = ParseBuildVersion(req.get_param_value("version"));
          if (!req.has_param("gameId") || !version) {
            ReplyError(res, 400, "INVALID_PARAM", "gameId and a version of up to four numbers are needed");
            return;
          }
          if (req.get_param_value("gameId") != policy.gameId) {
            ReplyJson(res, 200, Answer(1001, "没有这个游戏的版本信息"));
          } else if (minimum && *version < *minimum) {
            // Vectors compare number by number, so 1.9 is older than 1.10, and 1.2 is older than
            // 1.2.1. The minimum is tested before the latest, because a build below both must get
            // the mandatory answer.
            ReplyJson(
                res, 200,
                Answer(2001, fmt::format("当前版本过低，请更新到 {} 或更高的版本后再进入游戏", policy.minimumVersion)));
          } else if (latest && *version < *latest) {
            ReplyJson(res, 200, Answer(1002, fmt::format("新版本 {} 已发布", policy.latestVersion)));
          } else {
            ReplyJson(res, 200, Answer(0, ""));
          }
        });
  };
}

} // namespace qb::devserver
