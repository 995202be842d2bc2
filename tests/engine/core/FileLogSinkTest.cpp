/*
 * Checks the file sink against a real temporary directory: a log line reaches the file with its
 * stamp and level, and a file grown too large is moved to a ".1" name before new lines are
 * written.
 */
#include "engine/core/FileLogSink.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qb {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace

TEST(FileLogSink, AppendsStampedLinesAndMovesAnOversizedFileAside) {
  test::TempDir dir;
  const auto path = dir.path() / "state" / "quibbo.log";
  log::SetStderrEnabled(false);
  {
    FileLogSink sink(path);
    ASSERT_TRUE(sink.IsOpen());
    log::Warning("first {}", 1);
  }
  const std::string first = ReadAll(path);
  EXPECT_NE(first.find("Z [warning] first 1\n"), std::string::npos) << first;

  // One byte over the limit, written while no sink is open, so the next sink meets a file that is
  // already too large.
  std::ofstream(path, std::ios::app) << std::string(FileLogSink::kRotateBytes + 1, 'x');
  {
    FileLogSink sink(path);
    log::Info("second");
  }
  log::SetStderrEnabled(true);
  auto aside = path;
  aside += ".1";
  EXPECT_NE(ReadAll(aside).find("first 1"), std::string::npos);
  const std::string second = ReadAll(path);
  EXPECT_NE(second.find("[info] second"), std::string::npos);
  EXPECT_EQ(second.find("first 1"), std::string::npos);
}

} // namespace qb
