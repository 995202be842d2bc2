/*
 * Runs Prosody as a child process and manages its accounts through prosodyctl. Start chooses the
 * port, writes it into the configuration, spawns the child and polls the port until it answers;
 * Stop ends the child and reaps it, and pid_ is above zero while a child is held. SetAccount works
 * beside that path: it feeds the password to prosodyctl processes, one at a time under ctlMutex_,
 * which read the same configuration file, so WriteConfig must have run first.
 */
#include "devserver/im/ProsodyServer.h"

#include "engine/core/Log.h"
#include "platform/im/ImIds.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qb::devserver {

namespace {

// A Lua string literal holding `text`.
std::string LuaString(const std::string& text) {
  // Quotes and backslashes get a backslash and a newline becomes an escape, so a path cannot end
  // the literal early: a"b comes out as "a\"b".
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out.push_back(c);
  }
  return out + "\"";
}

// Takes 1 to 253 lowercase letters, digits, dots and hyphens. The domain becomes part of each
// account address, so a space or an @ is refused: localhost passes, My.host fails at the M.
bool ValidDomain(const std::string& domain) {
  if (domain.empty() || domain.size() > 253) return false;
  for (char c : domain)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
  return true;
}

// Binds to port 0 so that the kernel picks a free port, reads the choice back with getsockname and
// closes the socket again. Answers 0 when a step fails.
std::uint16_t FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

bool Accepts(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// The pointers lead into the strings of args, so args must stay alive and unchanged until the
// spawn call returns. The null marks the end of the arguments.
std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

} // namespace

ProsodyServer::ProsodyServer(ProsodyOptions options) : options_(std::move(options)) {
  if (!ValidDomain(options_.domain)) throw std::invalid_argument("instant-messaging domain: invalid");
  config_ = options_.folder / "prosody.cfg.lua";
}

ProsodyServer::~ProsodyServer() { Stop(); }

// Needs port_ to be chosen already. The configuration is truncated each time while the data folder
// is left as it is, so accounts outlast a restart.
void ProsodyServer::WriteConfig() {
  const auto& dir = options_.folder;
  std::filesystem::create_directories(dir / "data");
  std::filesystem::create_directories(dir / "certs");
  std::ofstream out(config_, std::ios::trunc);
  // Plain connections are offered on loopback only; passwords travel through SCRAM, never as plain text.
  out << "-- Written by quibbo-devserver at every start; changes are lost.\n"
      << "pidfile = " << LuaString((dir / "prosody.pid").string()) << "\n"
      << "data_path = " << LuaString((dir / "data").string()) << "\n"
      << "certificates = " << LuaString((dir / "certs").string()) << "\n"
      << "log = { warn = " << LuaString((dir / "prosody.log").string()) << " }\n"
      << "daemonize = false\n"
      << (::geteuid() == 0 ? "run_as_root = true\n" : "")
      << "interfaces = { \"127.0.0.1\" }\n"
      << "local_interfaces = { \"127.0.0.1\" }\n"
      << "c2s_ports = { " << port_ << " }\n"
      << "c2s_direct_tls_ports = { }\nlegacy_ssl_ports = { }\ns2s_ports = { }\ncomponent_ports = { }\n"
      << "http_ports = { }\nhttps_ports = { }\n"
      << "c2s_require_encryption = false\n"
      << "allow_unencrypted_plain_auth = false\n"
      << "allow_registration = false\n"
      << "authentication = \"internal_hashed\"\n"
      << "storage = \"internal\"\n"
      << "conflict_resolve = \"kick_old\"\n"
      << "modules_enabled = { \"roster\"; \"saslauth\"; \"disco\"; \"pep\"; \"time\"; \"ping\"; \"offline\"; "
         "\"posix\" }\n"
      << "modules_disabled = { \"s2s\" }\n"
      << "VirtualHost " << LuaString(options_.domain) << "\n";
  // A failed open puts the stream in a failed state that later output does not clear, so testing
  // once at the end is enough to notice it.
  if (!out) throw std::runtime_error("cannot write " + config_.string());
}

void ProsodyServer::Start() {
  if (pid_ > 0) return;
  // A restarted server keeps the port it had, so its clients find it again.
  if (port_ == 0) port_ = options_.port != 0 ? options_.port : FreeLoopbackPort();
  if (port_ == 0) throw std::runtime_error("no free loopback port for the instant-messaging server");
  WriteConfig();

  std::vector<std::string> args{"prosody", "--config", config_.string(), "-F"};
  auto argv = Argv(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string outPath = (options_.folder / "prosody.out").string();
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the order they were added: standard output must already point at the file
  // when standard error is made a copy of it.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // The server gets a clean signal mask and default handlers: a caller that blocks SIGTERM for its own shutdown
  // (the backend does) must still be able to stop it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // Without these flags the spawn call ignores the mask and the handler set given above.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int spawned = posix_spawnp(&pid_, "prosody", &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // After a failed spawn the value of pid_ is unspecified; -1 keeps Stop from signalling a
    // process that is not ours.
    pid_ = -1;
    throw std::runtime_error("cannot start prosody (is it installed? scripts/install-deps)");
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Accepts(port_)) {
    int status = 0;
    // With WNOHANG a running child gives 0. Its own pid means it has exited and is now reaped, so
    // pid_ is cleared before the throw: the system may give that number to another process.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("prosody stopped at start-up; see " + outPath);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // The child still runs here, so it is ended before the error leaves.
      Stop();
      throw std::runtime_error("prosody did not listen within 10 s; see " + outPath);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  log::Info("instant messaging: prosody on 127.0.0.1:{}, domain {}, folder {}", port_, options_.domain,
            options_.folder.string());
}

void ProsodyServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
}

int ProsodyServer::RunCtl(const std::vector<std::string>& ctlArgs, const std::string& input) {
  std::vector<std::string> args{"prosodyctl", "--config", config_.string()};
  args.insert(args.end(), ctlArgs.begin(), ctlArgs.end());
  auto argv = Argv(args);
  int pipeFds[2];
  // Close-on-exec keeps the pipe's write end out of the child. If the child held a copy, it would
  // never see the end of its own input.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "prosodyctl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[0]);
  if (spawned != 0) {
    ::close(pipeFds[1]);
    return -1;
  }
  // A write may take just part of the input, so the loop goes on from where it stopped. If
  // prosodyctl quits early, the write fails (main ignores SIGPIPE) and the exit status tells the
  // outcome.
  std::size_t written = 0;
  while (written < input.size()) {
    const ssize_t n = ::write(pipeFds[1], input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(pipeFds[1]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ProsodyServer::SetAccount(const std::string& userId, const std::string& password) {
  const std::string localpart = im::LocalpartFromUserId(userId);
  // The password is sent as whole lines, so a line break inside it would be read as the end of the
  // entry.
  if (localpart.empty() || password.empty() || password.find_first_of("\r\n") != std::string::npos) {
    log::Warning("instant messaging: no account for an empty or malformed id or password");
    return false;
  }
  const std::string jid = localpart + "@" + options_.domain;
  // prosodyctl asks for the password and then for its confirmation, hence the same line twice.
  const std::string input = password + "\n" + password + "\n";
  // Held over both calls, so two threads setting accounts cannot interleave their adduser and
  // passwd.
  std::lock_guard lock(ctlMutex_);
  if (RunCtl({"adduser", jid}, input) == 0) return true;
  if (RunCtl({"passwd", jid}, input) == 0) return true; // the account was there: new password
  log::Warning("instant messaging: prosodyctl could not set the account {}", jid);
  return false;
}

} // namespace qb::devserver
