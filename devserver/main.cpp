// quibbo-devserver: the local development backend. Serves the cloud wire over HTTP and the room server over TCP on
// loopback, and runs the instant-messaging server (Prosody), until SIGINT or SIGTERM.
//   quibbo-devserver [--http-port N] [--room-port N] [--db PATH] [--settings PATH] [--im-port N]
//                    [--im-dir PATH] [--no-im] [--dict-pass-delay S] [--dev-hooks] [--game-times SPEC]
//                    [--start-players N] [--min-version V] [--latest-version V]
#include "devserver/cloud/CloudBackend.h"
#include "devserver/cloud/CommunityPages.h"
#include "devserver/cloud/DevSettings.h"
#include "devserver/cloud/DictFunctions.h"
#include "devserver/cloud/GameResults.h"
#include "devserver/cloud/RoomFunctions.h"
#include "devserver/cloud/StoreUpdates.h"
#include "devserver/game/RelayRooms.h"
#include "devserver/im/ProsodyServer.h"
#include "devserver/room/ReservedSeating.h"
#include "devserver/room/RoomServer.h"
#include "engine/core/Log.h"
#include "engine/core/UserFolders.h"

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <pthread.h>
#include <signal.h>

namespace {

// Goes to standard output for --help and to standard error for a bad command line. Defaults are
// repeated here by hand, such as 8997 for im.port, so text and code must change together.
constexpr char kUsage[] =
    "usage: quibbo-devserver [--http-port N] [--room-port N] [--db PATH] [--settings PATH] [--im-port N]\n"
    "                        [--im-dir PATH] [--no-im] [--dict-pass-delay S] [--dev-hooks] [--game-times SPEC]\n"
    "                        [--start-players N] [--min-version V] [--latest-version V]\n"
    "  --http-port N  cloud and HTTP endpoints on 127.0.0.1:N (default 8998; 0 picks a free port)\n"
    "  --room-port N  room server on 127.0.0.1:N (default 8999; 0 picks a free port)\n"
    "  --db PATH      SQLite database (default $XDG_DATA_HOME/quibbo-devserver/devserver.db,\n"
    "                 $XDG_DATA_HOME defaulting to ~/.local/share)\n"
    "  --settings PATH  the game's settings file whose development salts and keys the backend shares\n"
    "                 (default $QUIBBO_ASSETS_DIR/game_settings.json, else assets/game_settings.json)\n"
    "  --im-port N    instant messaging (XMPP, Prosody) on 127.0.0.1:N (default 8997; 0 picks a free port)\n"
    "  --im-dir PATH  the instant-messaging server's configuration and data (default: prosody/ beside the database)\n"
    "  --no-im        run without the instant-messaging server\n"
    "  --dict-pass-delay S  an uploaded word dictionary passes review S seconds after it came (default 60)\n"
    "  --dev-hooks    serve POST /dev/v1/ticket, which issues a login ticket to anyone who asks\n"
    "  --game-times SPEC  stage lengths in seconds, e.g. tick=1,choose=3,paint=4,answer=4,grace=0.5\n"
    "                 (defaults tick=5,choose=15,answer=40,grace=2; paint defaults to the room's drawing time)\n"
    "  --start-players N  a game starts only once N (4 to 12) players are seated and ready (default: any from 4)\n"
    "  --min-version V     the store's update check tells game builds older than V to update (they close)\n"
    "  --latest-version V  the update check tells older builds that V is out (they play on)\n"
    "for tests only, to make the game's sign-in fail on purpose:\n"
    "  --test-ban ID  the store user ID is banned for a day\n"
    "  --test-fault record  cl_getInitData answers a player record without its item table\n"
    "  --test-fault im      the instant-messaging accounts get another password than loginV2 hands out\n";

// Takes the whole text as a decimal number from 0 to 65535 and writes port only on success, so a
// refused value leaves the default in place. 8998 passes; 80x stops at the x, 70000 is above the
// limit, and an empty text or -1 holds no unsigned number.
bool ParsePort(std::string_view text, std::uint16_t& port) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

std::filesystem::path DefaultDatabase() {
  return qb::folders::Of(qb::folders::Kind::Data, "quibbo-devserver") / "devserver.db";
}

} // namespace

// Works in three phases: read the options, wire the servers to one another, then wait for a stop
// signal. Exits with 0 after a normal stop or --help, 1 when set-up or running fails, 2 for a bad
// command line.
int main(int argc, char** argv) {
  qb::devserver::CloudBackendOptions cloud;
  qb::devserver::RoomServerOptions room;
  qb::devserver::GameTimes times;
  std::size_t startPlayers = 0;
  std::string db;
  // Read with ParsePort too, so the longest delay is 65535 seconds, a little over 18 hours.
  std::uint16_t passDelaySeconds = 60;
  std::filesystem::path settings;
  qb::devserver::ProsodyOptions im;
  im.port = 8997;
  bool withIm = true;
  qb::devserver::UpdatePolicy updates;
  std::vector<std::string> testBans;
  bool brokenRecord = false, wrongImPassword = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option that needs a value but stands last matches no branch and ends in the usage text.
    const bool hasValue = i + 1 < argc;
    // ParsePort is part of the condition: with a bad number this branch fails, no later one
    // matches, and the program ends with the usage text and 2. The index moves on only once the
    // value is accepted.
    if (arg == "--http-port" && hasValue && ParsePort(argv[i + 1], cloud.port)) {
      ++i;
    } else if (arg == "--room-port" && hasValue && ParsePort(argv[i + 1], room.port)) {
      ++i;
    } else if (arg == "--dict-pass-delay" && hasValue && ParsePort(argv[i + 1], passDelaySeconds)) {
      ++i;
    } else if (arg == "--db" && hasValue) {
      db = argv[++i];
    } else if (arg == "--settings" && hasValue) {
      settings = argv[++i];
    } else if (arg == "--im-port" && hasValue && ParsePort(argv[i + 1], im.port)) {
      ++i;
    } else if (arg == "--im-dir" && hasValue) {
      im.folder = argv[++i];
    } else if (arg == "--no-im") {
      withIm = false;
    } else if (arg == "--dev-hooks") {
      cloud.devHooks = true;
    } else if (arg == "--game-times" && hasValue) {
      std::string error;
      if (!qb::devserver::GameTimes::Parse(argv[++i], times, error)) {
        std::cerr << "quibbo-devserver: --game-times: " << error << "\n" << kUsage;
        return 2;
      }
    } else if (arg == "--start-players" && hasValue) {
      const std::string_view value = argv[++i];
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), startPlayers);
      // Refuses text without a number or with one too large for the type, text left over after the
      // number (6x), and numbers out of range (3 or 13).
      if (ec != std::errc() || end != value.data() + value.size() || startPlayers < 4 || startPlayers > 12) {
        std::cerr << "quibbo-devserver: --start-players: a number from 4 to 12\n" << kUsage;
        return 2;
      }
    } else if ((arg == "--min-version" || arg == "--latest-version") && hasValue) {
      const std::string value = argv[++i];
      if (!qb::devserver::ParseBuildVersion(value)) {
        std::cerr << "quibbo-devserver: " << arg << ": a version of one to four numbers, e.g. 1.2.0\n" << kUsage;
        return 2;
      }
      (arg == "--min-version" ? updates.minimumVersion : updates.latestVersion) = value;
    } else if (arg == "--test-ban" && hasValue) {
      testBans.emplace_back(argv[++i]);
    } else if (arg == "--test-fault" && hasValue && std::string_view(argv[i + 1]) == "record") {
      brokenRecord = true;
      ++i;
    } else if (arg == "--test-fault" && hasValue && std::string_view(argv[i + 1]) == "im") {
      wrongImPassword = true;
      ++i;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (db.empty()) {
    const std::filesystem::path path = DefaultDatabase();
    std::error_code error;
    // Only the default folder is created here; a path from --db is used as given. A folder that
    // exists already is no error.
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
      qb::log::Error("cannot create {}: {}", path.parent_path().string(), error.message());
      return 1;
    }
    db = path.string();
  }
  cloud.dbPath = db;
  if (settings.empty()) {
    const char* assets = std::getenv("QUIBBO_ASSETS_DIR");
    // A variable that is set but empty counts as unset, so the path is then
    // assets/game_settings.json under the working directory.
    settings = std::filesystem::path(assets && *assets ? assets : "assets") / "game_settings.json";
  }
  std::string error;
  if (!qb::devserver::ApplyGameSettings(settings, cloud, error))
    qb::log::Warning("quibbo-devserver: {}; the signed endpoints and the moderation stand-in refuse every request",
                     error);
  // With --db /tmp/a/dev.db this gives /tmp/a/prosody; with a bare dev.db the parent path is empty
  // and the folder is prosody in the working directory.
  if (im.folder.empty()) im.folder = std::filesystem::path(db).parent_path() / "prosody";

  // Writing to a connection or pipe whose reader has gone would otherwise end the process; with
  // the signal ignored, the write returns an error instead. ProsodyServer relies on this when it
  // feeds prosodyctl.
  std::signal(SIGPIPE, SIG_IGN);
  // SIGINT and SIGTERM are blocked before any server thread starts (threads inherit the mask) and taken by
  // sigwait below, so the servers are stopped from ordinary code, not from a handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // A signal that arrives during start-up stays pending until sigwait takes it, so start-up
  // finishes before the stop begins.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    // The instant-messaging passwords are derived from a key kept beside the database, readable by its owner only.
    cloud.signedEndpoints.imKey = qb::devserver::LoadOrCreateKey(db + ".imkey");
    // Instant messaging first: the backend makes its accounts when it hands out sign-in credentials.
    std::unique_ptr<qb::devserver::ProsodyServer> imServer;
    if (withIm) {
      imServer = std::make_unique<qb::devserver::ProsodyServer>(im);
      imServer->Start();
      // The hook keeps a plain pointer, which stays valid because imServer is declared before the
      // backend and so is destroyed after it. It is set before the backend is built from these
      // options.
      cloud.signedEndpoints.imAccount = [server = imServer.get(), wrongImPassword](const std::string& user,
                                                                                    const std::string& password) {
        // With the test fault on, the password abc is stored as abc-refused, so signing in with
        // abc fails.
        return server->SetAccount(user, wrongImPassword ? password + "-refused" : password);
      };
    }
    qb::devserver::CloudBackend backend(cloud);
    // The room server asks the backend about room tokens, chat bans and owned items. These
    // callbacks hold a reference to the backend, so it must outlive the room server's work.
    qb::devserver::RoomServer roomServer(room, [&backend](std::string_view playerId, std::string_view roomToken) {
      return backend.VerifyRoomToken(playerId, roomToken);
    });
    roomServer.SetChatBanLookup([&backend](std::string_view playerId) { return backend.ChatBanEnd(playerId); });
    roomServer.SetOwnedItemsLookup([&backend](std::string_view playerId) { return backend.OwnedItems(playerId); });
    // Rooms are handed out by the room functions, each seat reserved for its player.
    qb::devserver::ReservedSeating seating(roomServer, room.host);
    seating.Install();
    qb::devserver::RoomFunctions roomFunctions(seating);
    roomFunctions.Register(backend);
    // The store takes milliseconds: the default of 60 seconds becomes 60000.
    qb::devserver::DictStore dicts(db, static_cast<std::int64_t>(passDelaySeconds) * 1000);
    const qb::devserver::Moderation reviews(cloud.moderation);
    dicts.SetReviewer(qb::devserver::DictFunctions::ModeratedReview(reviews));
    qb::devserver::DictFunctions dictFunctions(dicts);
    dictFunctions.Register(backend);
    auto relay = std::make_shared<qb::devserver::RelayRooms>(times, static_cast<std::int32_t>(std::random_device()()),
                                                             startPlayers);
    // The rounds draw from the room's shared dictionaries too, counting each game's use of them.
    const auto nowMs = [] {
      // Milliseconds since the epoch on the system clock, used for the dictionary calls and for
      // the end of a test ban.
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
    // The first callback looks up a dictionary's words as of now, the second records that a game
    // used them. Both refer to dicts, which must live until the rooms have stopped.
    relay->SetSharedDictionaries([&dicts, nowMs](const std::string& name) { return dicts.PassedWords(name, nowMs()); },
                                 [&dicts, nowMs](const std::vector<std::string>& names) { dicts.AddUse(names, nowMs()); });
    // A finished game's places and votes go to the players' records, one transaction per game.
    relay->SetResultSink([&backend](const std::string& roomId,
                                    const std::vector<qb::devserver::RelayGame::PlayerResult>& results) {
      std::vector<qb::devserver::GameResultRow> rows;
      for (const auto& r : results) rows.push_back({r.id, r.tier, r.likes, r.dislikes});
      // A database failure is logged and goes no further: this game's results are lost, but the
      // exception does not reach the code that called the sink.
      try {
        qb::devserver::AddGameResults(backend.Store(), rows);
      } catch (const std::exception& e) {
        qb::log::Error("quibbo-devserver: results of room {} not stored: {}", roomId, e.what());
      }
    });
    roomServer.SetGame(relay);
    backend.AddRoutes(qb::devserver::CommunityPages());
    backend.AddRoutes(qb::devserver::StoreUpdates(updates));
    if (brokenRecord)
      backend.RegisterFunction("cl_getInitData", [](const std::string&, const std::string&) {
        return std::string(R"({"code":"0","Name":"","ReadAds":"0","Credit":"100","Gold":"0","Sex":"0"})");
      });
    // Routes, functions and callbacks are in place before either server starts, so the first
    // request finds them.
    backend.Start();
    // The product is 86400000 ms, so each ban ends one day from now.
    for (const std::string& id : testBans) backend.SetBan(id, nowMs() + 24 * 3600 * 1000);
    roomServer.Start();
    qb::log::Info("quibbo-devserver: cloud on 127.0.0.1:{}, rooms on 127.0.0.1:{}, database {}{}{}", backend.Port(),
                  roomServer.Port(), db, cloud.devHooks ? ", dev hooks on" : "",
                  imServer ? ", instant messaging on 127.0.0.1:" + std::to_string(imServer->Port()) : "");
    int signal = 0;
    // Blocks for the rest of the run while the servers work on other threads. It takes the pending
    // signal itself, so no handler runs.
    sigwait(&stopSignals, &signal);
    qb::log::Info("quibbo-devserver: stopping on signal {}", signal);
    // Users stop before what they use: the rooms call into the backend, and the backend calls the
    // instant-messaging server to set accounts.
    roomServer.Stop();
    backend.Stop();
    if (imServer) imServer->Stop();
  } catch (const std::exception& e) {
    // The objects of the try block are already destroyed here, so a Prosody that was running has
    // been stopped by its destructor.
    qb::log::Error("quibbo-devserver: {}", e.what());
    return 1;
  }
  return 0;
}
