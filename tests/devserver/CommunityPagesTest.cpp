// The pages the game links to are served in UTF-8 HTML; a group key that is not plain letters and digits finds no
// page.
#include "devserver/cloud/CommunityPages.h"
#include "devserver/cloud/CloudBackend.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

namespace qb::devserver {
namespace {

TEST(CommunityPages, EveryLinkedPageIsServedAndABadGroupKeyIsNot) {
  CloudBackendOptions options;
  options.port = 0;
  CloudBackend backend(options);
  backend.AddRoutes(CommunityPages());
  backend.Start();
  httplib::Client client("127.0.0.1", backend.Port());
  struct Case {
    const char* path;
    int status;
    const char* text;
  };
  for (const Case& c : {Case{"/bbs", 200, "玩家论坛"},
                        Case{"/bbs/group/quibbodevgroupkey000000000000000", 200, "quibbodevgroupkey000000000000000"},
                        Case{"/agreement", 200, "用户协议"}, Case{"/privacy", 200, "隐私政策"},
                        Case{"/bbs/group/%3Cscript%3E", 404, ""}}) {
    const httplib::Result res = client.Get(c.path);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
    EXPECT_NE(res->body.find(c.text), std::string::npos) << c.path << ": " << res->body;
    if (c.status == 200) {
      EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    }
  }
}

} // namespace
} // namespace qb::devserver
