// Writing a file so that a crash or kill at any moment leaves either its old or its new content, never a mix:
// the bytes go to a temporary file beside it, which is flushed to disk, renamed over the file, and the folder is
// flushed so the rename itself lasts.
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

// The temporary file WriteFileAtomically uses for `path`.
std::filesystem::path AtomicTempPath(const std::filesystem::path& path);

} // namespace qb
