// Writing a file so that a crash or kill at any moment leaves either its old or its new content, never a mix, even
// with several processes writing it: the bytes go to a temporary file of a unique name beside it, which is flushed
// to disk, renamed over the file, and the folder is flushed so the rename itself lasts. Writers that also clean up
// after crashed writes take turns through WriteLock.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qb {

enum class AtomicWriteStep { TempOpened, HalfWritten, TempSynced, Renamed };

// Tests stop a write at a step to play a crash there: answering false abandons the write at once, leaving the
// files as a crash would (a partial temporary file, say).
using AtomicWriteFault = std::function<bool(AtomicWriteStep)>;

// Answers false with `error` set when the write failed (or was stopped); the file is then as it was.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error,
                         const AtomicWriteFault& fault = {});

// An advisory lock over the writes of one file, on "<file>.lock" beside it, held while the object lives; the
// kernel drops it when the process ends, crash or not. `wait` false gives up at once when another holds it.
class WriteLock {
public:
  WriteLock(const std::filesystem::path& path, bool wait);
  ~WriteLock();
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  bool held() const { return fd_ >= 0; }

private:
  int fd_ = -1;
};

// Removes temporary files that writes of `path` left behind when they crashed. Only while no writer holds the
// file's WriteLock (it never waits for one): a running writer's temporary file is not left over.
void RemoveLeftoverTempFiles(const std::filesystem::path& path);

// Whether `name` is a temporary file name of writes of `path`.
bool IsAtomicTempFileOf(const std::filesystem::path& path, const std::filesystem::path& name);

} // namespace qb
