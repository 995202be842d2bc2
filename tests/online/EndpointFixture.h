// The shared set-up of the signed-endpoint and moderation tests: a frame driver with a host component to run the
// routines on, a scripted HTTP sender, development settings with known salts and keys, and a captured log.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "online/EndpointHttp.h"
#include "shell/DrawGameSettings.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/FakeHttpSender.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

namespace qb::test {

class EndpointHost : public Component {};

class EndpointFixture : public ::testing::Test {
protected:
  static constexpr const char* kSignSalt = "abcdefghij";
  static constexpr const char* kLoginSalt = "abcdefghij_XYZ";
  static constexpr const char* kFilterKey = "filterkey0filterkey0filterkey012";
  static constexpr const char* kAuditSecret = "auditsecret0auditsecret0audit012";

  EndpointFixture() : host(driver->CreateObject("host").AddComponent<EndpointHost>()) {
    log::SetStderrEnabled(false);
    auto fake = std::make_unique<FakeHttpSender>();
    http = fake.get();
    EndpointHttp::SetSender(std::move(fake));
    auto s = std::make_unique<DrawGameSettings>();
    s->devServer = true;
    s->devTcbURL = "http://127.0.0.1:8998";
    s->devSignSalt = kSignSalt;
    s->devLoginSalt = kLoginSalt;
    s->devWordFilterURL = "http://127.0.0.1:8998/moderation/v1/match";
    s->devWordFilterAppId = "1000001";
    s->devWordFilterKey = kFilterKey;
    s->devWordCheckURL = "http://127.0.0.1:8998/v1.0/zelt_proxy_game/check/text.json";
    s->devWordCheckSecret = kAuditSecret;
    s->devForumId = "7";
    settings = s.get();
    DrawGameSettings::instance = std::move(s);
  }
  ~EndpointFixture() override {
    EndpointHttp::SetSender(nullptr);
    DrawGameSettings::instance.reset();
    log::SetStderrEnabled(true);
  }

  // Runs a routine to its end (at most `frames` frames of the manual clock); answers whether it ended.
  bool Run(Routine routine, int frames = 20) {
    RoutineHandle handle = host.StartRoutine(std::move(routine));
    for (int i = 0; i < frames && handle.IsRunning(); ++i) driver.Step();
    return !handle.IsRunning();
  }

  // The query of a URL as raw (still encoded) values by key.
  static std::map<std::string, std::string> Query(std::string_view url) {
    std::map<std::string, std::string> out;
    const std::size_t q = url.find('?');
    if (q == std::string_view::npos) return out;
    std::string_view rest = url.substr(q + 1);
    while (!rest.empty()) {
      const std::size_t amp = rest.find('&');
      const std::string_view pair = rest.substr(0, amp);
      const std::size_t eq = pair.find('=');
      out[std::string(pair.substr(0, eq))] = eq == std::string_view::npos ? "" : std::string(pair.substr(eq + 1));
      rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    }
    return out;
  }

  // Nothing secret in any log line.
  void ExpectLogFree(std::initializer_list<std::string_view> secrets) {
    for (const auto& entry : sink.Entries())
      for (std::string_view secret : secrets)
        EXPECT_EQ(entry.message.find(secret), std::string::npos) << "logged: " << entry.message;
  }

  FrameDriver driver;
  EndpointHost& host;
  CapturingLogSink sink;
  FakeHttpSender* http = nullptr;
  DrawGameSettings* settings = nullptr;
};

} // namespace qb::test
