// POSIX atomic replace: write a temporary file, fsync it, rename it over the target, fsync the folder.
#include "engine/store/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qb {

namespace {

// Reads errno, so it has to be called straight after the failing call, before a close or unlink
// can replace the code.
std::string Describe(const char* what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// write may accept fewer bytes than asked, so the view shrinks by what went out and the loop goes
// on: 10 bytes with 4 written leave 6. A call interrupted by a signal (EINTR) is repeated; empty
// input succeeds without writing.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

} // namespace

std::filesystem::path AtomicTempPath(const std::filesystem::path& path) {
  std::filesystem::path temp = path;
  // Appends to the name instead of adding a path element: settings.json gives settings.json.tmp in
  // the same folder, which keeps the rename within one folder.
  temp += ".tmp";
  return temp;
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
  const std::filesystem::path temp = AtomicTempPath(path);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = Describe("cannot create", temp);
    return false;
  }
  // The message argument is built before this body runs, so errno is read before close and unlink
  // can change it.
  auto fail = [&](std::string message) {
    error = std::move(message);
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  };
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
  // Must come before the rename: otherwise a power cut could leave the target's name on data that
  // never reached the disk.
  if (::fsync(fd) != 0) return fail(Describe("cannot flush", temp));
  // fail() is not used from here on, as it would close the descriptor a second time.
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
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

} // namespace qb
