// A child process for whole-program tests: its stdout and stderr joined into one pipe that the test reads with
// bounded waits (polling the pipe, never sleeping), killed when the object goes if it has not ended.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace qb::test {

// A child process with its stdout and stderr joined into one pipe that the test reads with bounded waits.
class ChildProcess {
public:
  using Clock = std::chrono::steady_clock;

  // `workingDir` empty: the test's own working folder.
  ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
               const std::string& workingDir = {}) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e; ++e) env.emplace_back(*e); // the first of a name wins
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~ChildProcess() {
    if (pid_ > 0 && !exitStatus_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  const std::string& Output() const { return output_; }
  void Signal(int signal) { ::kill(pid_, signal); }

  // Reads output until `done(output)` holds or the deadline passes; answers whether it held.
  template <class Predicate> bool ReadUntil(Predicate done, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done(output_)) {
      if (!ReadSome(deadline)) return done(output_);
    }
    return true;
  }

  // Reads to the end of the output and reaps the process; nullopt when it has not ended within the limit.
  std::optional<int> WaitForExit(std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (ReadSome(deadline)) {
    }
    if (!eof_) return std::nullopt;
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    exitStatus_ = status;
    return status;
  }

private:
  // One read, waiting at most until the deadline; false at the end of the output or on time-out.
  bool ReadSome(Clock::time_point deadline) {
    if (eof_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{out_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n <= 0) {
      eof_ = true;
      return false;
    }
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  bool eof_ = false;
  std::optional<int> exitStatus_;
  std::string output_;
};

} // namespace qb::test
