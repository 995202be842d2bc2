// The instant-messaging server of the local backend: a Prosody process of its own, on loopback at a port chosen
// when it starts, with a configuration and a data folder that this class writes (never the system's). Accounts
// are made, or their passwords changed, through prosodyctl, the password passing on its standard input (never on
// a command line, where other local users could read it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

namespace qb::devserver {

struct ProsodyOptions {
  std::filesystem::path folder;      // configuration, data, certificates and log live here
  std::uint16_t port = 0;            // 0: a free port
  std::string domain = "localhost";  // the accounts' domain
};

class ProsodyServer {
public:
  explicit ProsodyServer(ProsodyOptions options);
  ~ProsodyServer();
  ProsodyServer(const ProsodyServer&) = delete;
  ProsodyServer& operator=(const ProsodyServer&) = delete;

  // Writes the configuration, starts the server and waits (at most 10 s) until it accepts connections; started
  // again after Stop, it listens on the same port. Throws std::runtime_error when it cannot.
  void Start();
  // Ends the server (SIGTERM, then SIGKILL after 5 s) and waits for it. Safe to call again.
  void Stop();

  std::uint16_t Port() const { return port_; }
  const std::string& Domain() const { return options_.domain; }
  const std::filesystem::path& ConfigPath() const { return config_; }

  // Makes the account of a game user id with this password, or gives an existing one the new password. False
  // when the id cannot be an account or prosodyctl fails (logged, without the password). Any thread.
  bool SetAccount(const std::string& userId, const std::string& password);

private:
  void WriteConfig();
  // Runs prosodyctl with the arguments, feeding `input` on its standard input; its exit status (-1: not run).
  int RunCtl(const std::vector<std::string>& args, const std::string& input);

  ProsodyOptions options_;
  std::filesystem::path config_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  std::mutex ctlMutex_; // one prosodyctl at a time
};

} // namespace qb::devserver
