// The linked pages.
#include "devserver/cloud/CommunityPages.h"

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace qb::devserver {

namespace {

// Adds the routes of four static pages to the backend's HTTP server and writes their HTML in
// place. The route module registers one handler for each path; a handler wraps its fixed text with
// Page and sends it with Html. Nothing is read from the store or kept between requests. Page
// pastes title and body in as they are, without escaping, so text from a request has to be checked
// before it gets there.
std::string Page(std::string_view title, std::string_view body) {
  return fmt::format("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>{0}</title>"
                     "<style>body{{font-family:sans-serif;max-width:40em;margin:2em auto;line-height:1.6;"
                     "color:#2E2A3A;background:#FFF7EC}}h1{{color:#FF7A59}}</style></head>"
                     "<body><h1>{0}</h1>{1}</body></html>\n",
                     title, body);
}

void Html(httplib::Response& res, const std::string& text) {
  res.status = 200;
  res.set_content(text, "text/html; charset=utf-8");
}

constexpr std::string_view kAgreement =
    "<p>本页是本地开发服务器提供的用户协议。</p>"
    "<p>你通过商店账号登录 Quibbo。你在游戏中发布的昵称、文字和画作不得含有违法、色情、暴力、侮辱他人或侵犯他人权益的"
    "内容；违规内容会被屏蔽，账号可能被禁言或封停。游戏中的金币和装扮只能在游戏中使用。未成年人应在监护人的陪同下"
    "游戏，并合理安排游戏时间。</p>";

constexpr std::string_view kPrivacy =
    "<p>本页是本地开发服务器提供的隐私政策。</p>"
    "<p>为了登录、创建和加入房间、添加好友，游戏会使用你的商店账号 id、昵称、头像装扮，以及你在房间里的画作和文字。"
    "这些数据只保存在运行这个开发服务器的机器上（它的 SQLite 数据库和即时通讯服务器的数据目录），不会提供给第三方。"
    "商店账号的访问令牌只以散列形式保存，日志里从不出现。</p>";

// Compares against ASCII ranges, so markup characters, percent signs and non-ASCII bytes fail, and
// so does an empty key or one longer than 64 bytes.
bool PlainKey(std::string_view key) {
  if (key.empty() || key.size() > 64) return false;
  for (const char c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

} // namespace

CloudRouteModule CommunityPages() {
  return [](CloudRouteContext& context) {
    httplib::Server& server = context.Server();
    server.Get("/bbs", [](const httplib::Request&, httplib::Response& res) {
      Html(res, Page("Quibbo 玩家论坛",
                     "<p>这里是本地开发服务器的论坛页。本机没有论坛服务：玩家的交流在游戏里的聊天和好友中进行。</p>"));
    });
    server.Get(R"(/bbs/group/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
      const std::string key = req.matches[1];
      // This check must stay ahead of the formatting below, which puts the key into the page
      // unescaped. A key such as "a-b" matches the route but gets a 404 here.
      if (!PlainKey(key)) {
        res.status = 404;
        res.set_content("no such group", "text/plain");
        return;
      }
      Html(res, Page("Quibbo 玩家群",
                     fmt::format("<p>玩家群的加群码：<code>{}</code></p><p>本机没有聊天群服务；在正式发行中，"
                                 "商店会用这个加群码打开玩家群。</p>",
                                 key)));
    });
    server.Get("/agreement",
               [](const httplib::Request&, httplib::Response& res) { Html(res, Page("Quibbo 用户协议", kAgreement)); });
    server.Get("/privacy",
               [](const httplib::Request&, httplib::Response& res) { Html(res, Page("Quibbo 隐私政策", kPrivacy)); });
  };
}

} // namespace qb::devserver
