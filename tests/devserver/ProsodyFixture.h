// A Prosody of the test's own (temporary folder, free loopback port) with accounts made on demand, and XMPP
// clients signed in to it. Clients are pumped by bounded polling: answers come from a real server.
#pragma once

#include "devserver/im/ProsodyServer.h"
#include "platform/im/XmppImClient.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qb::test {

class ProsodyFixture : public ::testing::Test {
protected:
  ProsodyFixture() : server({dir.path(), 0, "localhost"}) { server.Start(); }

  im::XmppEndpoint Endpoint() const { return {"127.0.0.1", server.Port(), server.Domain(), 10}; }

  // A client with its listeners recorded; not signed in.
  struct Client {
    std::unique_ptr<im::XmppImClient> im;
    std::vector<im::ImMessage> messages;
    std::vector<im::FriendAddPendency> requests;
    int kicked = 0;
  };

  std::unique_ptr<Client> NewClient() {
    auto c = std::make_unique<Client>();
    c->im = std::make_unique<im::XmppImClient>(Endpoint());
    EXPECT_EQ(c->im->Init(1400000000, (dir.path() / "cfg").string(), (dir.path() / "log").string()), 0);
    Client* raw = c.get();
    c->im->SetListeners({[raw] { ++raw->kicked; },
                         [raw](const std::vector<im::ImMessage>& m) { raw->messages.insert(raw->messages.end(), m.begin(), m.end()); },
                         [raw](const std::vector<im::FriendAddPendency>& r) { raw->requests.insert(raw->requests.end(), r.begin(), r.end()); }});
    clients_.push_back(raw);
    return c;
  }

  // Makes the account (password "pw-" + id) and signs a new client in.
  std::unique_ptr<Client> SignedIn(const std::string& id) {
    EXPECT_TRUE(server.SetAccount(id, "pw-" + id));
    auto c = NewClient();
    const im::ImResult r = Await(*c, [&](im::ImCompletion done) { return c->im->Login(id, "pw-" + id, done); });
    EXPECT_EQ(r.code, 0) << r.desc;
    return c;
  }

  // Starts a call and pumps every client until its completion has run (at most 10 s); the completion's result.
  template <class Start> im::ImResult Await(Client& c, Start start) {
    bool done = false;
    im::ImResult result{-1, "no completion", ""};
    const std::int32_t immediate = start([&](const im::ImResult& r) {
      result = r;
      done = true;
    });
    if (immediate != 0) return {immediate, "refused at once", ""};
    EXPECT_TRUE(PollUntil([&] { return done; })) << "no completion";
    (void)c;
    return result;
  }

  template <class Done> bool PollUntil(Done done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      for (Client* c : clients_) c->im->Pump();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
  }

  TempDir dir;
  devserver::ProsodyServer server;

private:
  std::vector<Client*> clients_;
};

} // namespace qb::test
