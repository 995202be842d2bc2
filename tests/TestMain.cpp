// The main() of every test binary: tests run headless and never touch the user's own settings or data, whoever
// starts them (CTest, a debugger, a shell). SDL gets its dummy drivers; the XDG folders point into the build tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
  const std::filesystem::path home = QUIBBO_TEST_HOME;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("QUIBBO_SOURCE_DIR", QUIBBO_SOURCE_DIR, 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
