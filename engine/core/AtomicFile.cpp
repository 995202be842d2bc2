// POSIX atomic replace: write a uniquely named temporary file, fsync it, rename it over the target, fsync the
// folder; and the writers' lock.
#include "engine/core/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qb {

namespace {

// Replaces a file by filling a uniquely named sibling, syncing it and renaming it over the target.
// A separate flock-based lock lets cleanup tell abandoned siblings from ones in use.
// WriteFileAtomically does not take that lock, so its caller must hold it across the write
// wherever cleanup may run. This infix ties the names the writer creates to those the cleanup
// matches.
constexpr std::string_view kTempInfix = ".tmp-";

std::string Describe(const char* what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may accept fewer bytes than asked, so the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The lock sits on a sibling because each rename gives the target a new inode, and a lock on the
// old one would not exclude writers opening the new.
std::filesystem::path LockPath(const std::filesystem::path& path) {
  std::filesystem::path lock = path;
  lock += ".lock";
  return lock;
}

} // namespace

WriteLock::WriteLock(const std::filesystem::path& path, bool wait) {
  fd_ = ::open(LockPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  int result;
  do {
    result = ::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

WriteLock::~WriteLock() {
  // Closing the descriptor releases the flock. The lock file stays: unlinking it could let two
  // writers lock different inodes.
  if (fd_ >= 0) ::close(fd_);
}

bool IsAtomicTempFileOf(const std::filesystem::path& path, const std::filesystem::path& name) {
  const std::string prefix = path.filename().string() + std::string(kTempInfix);
  const std::string candidate = name.filename().string();
  // The 6 matches the X's that mkostemp fills in: a.txt.tmp-a1B2c3 belongs to a.txt.
  return candidate.size() == prefix.size() + 6 && candidate.compare(0, prefix.size(), prefix) == 0;
}

void RemoveLeftoverTempFiles(const std::filesystem::path& path) {
  const WriteLock lock(path, false);
  // This also happens when the caller itself holds a WriteLock on the path, since flock treats
  // separate opens as rivals.
  if (!lock.held()) return; // a writer is at work; its file is not left over
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (IsAtomicTempFileOf(path, entry.path())) std::filesystem::remove(entry.path(), ec);
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error,
                         const AtomicWriteFault& fault) {
  auto stopped = [&](AtomicWriteStep step) {
    if (fault && !fault(step)) {
      error = "write stopped";
      return true;
    }
    return false;
  };
  // Placed beside the target because rename cannot cross file systems.
  std::string temp = path.string() + std::string(kTempInfix) + "XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Describe("cannot create", temp);
    return false;
  }
  // Callers build the message before close and unlink run, so those cannot overwrite the errno it
  // describes.
  auto fail = [&](std::string message) {
    error = std::move(message);
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  };
  // Unlike fail, a stopped write keeps its temporary file, as a crash would.
  if (stopped(AtomicWriteStep::TempOpened)) {
    ::close(fd);
    return false;
  }
  const std::size_t half = bytes.size() / 2;
  if (!WriteAll(fd, bytes.substr(0, half))) return fail(Describe("cannot write", temp));
  if (stopped(AtomicWriteStep::HalfWritten)) {
    ::close(fd);
    return false;
  }
  if (!WriteAll(fd, bytes.substr(half))) return fail(Describe("cannot write", temp));
  // Must precede the rename, or a power cut could leave the target's name on data that never
  // reached the disk.
  if (::fsync(fd) != 0) return fail(Describe("cannot flush", temp));
  // Handled without fail, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    error = Describe("cannot close", temp);
    ::unlink(temp.c_str());
    return false;
  }
  if (stopped(AtomicWriteStep::TempSynced)) return false;
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    error = Describe("cannot rename over", path);
    ::unlink(temp.c_str());
    return false;
  }
  if (stopped(AtomicWriteStep::Renamed)) return false;
  // The rename is in the folder's entry list: flush that too, or a power cut may undo it.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: the target is already replaced, so a folder that cannot be opened or synced does
  // not fail the write.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

} // namespace qb
