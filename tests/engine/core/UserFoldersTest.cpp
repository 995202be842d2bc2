// The XDG base folders and the profile folder that replaces them.
#include "engine/core/UserFolders.h"
#include "engine/store/FileSettingsStore.h"
#include "engine/core/FileLogSink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace qb {
namespace {

// Sets an environment variable (nullptr: unsets it) for its lifetime.
class ScopedEnv {
public:
  // The old value is copied into a string before the variable is changed, since the pointer from
  // getenv may not outlast a setenv. A variable that was unset leaves old_ empty, which tells the
  // destructor to unset it again.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // A copy would restore the variable a second time, possibly over a newer value.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

struct FolderCase {
  folders::Kind kind;
  const char* variable;
  const char* value;    // nullptr: unset
  const char* expected; // under $HOME when relative
};

TEST(UserFolders, BaseFoldersFollowTheXdgRules) {
  ScopedEnv home("HOME", "/home/player");
  const FolderCase cases[] = {
      {folders::Kind::Config, "XDG_CONFIG_HOME", "/x/config", "/x/config"},
      {folders::Kind::Config, "XDG_CONFIG_HOME", nullptr, ".config"},
      {folders::Kind::Config, "XDG_CONFIG_HOME", "relative", ".config"}, // not absolute: ignored
      {folders::Kind::Data, "XDG_DATA_HOME", "/x/data", "/x/data"},
      {folders::Kind::Data, "XDG_DATA_HOME", "", ".local/share"},
      {folders::Kind::Data, "XDG_DATA_HOME", "data", ".local/share"},
      {folders::Kind::State, "XDG_STATE_HOME", "/x/state", "/x/state"},
      {folders::Kind::State, "XDG_STATE_HOME", "./state", ".local/state"},
  };
  for (const FolderCase& c : cases) {
    // Lives for one row, so each row starts from the environment the test was started with, apart
    // from HOME.
    ScopedEnv variable(c.variable, c.value);
    // Joining with an absolute path drops the left side: "/x/config" stays as it is, while
    // ".config" becomes /home/player/.config. One expression therefore serves both kinds of row.
    EXPECT_EQ(folders::Base(c.kind), std::filesystem::path("/home/player") / c.expected)
        << c.variable << "=" << (c.value ? c.value : "(unset)");
    EXPECT_EQ(folders::Of(c.kind, "quibbo"), folders::Base(c.kind) / "quibbo");
  }
}

TEST(UserFolders, AProfileFolderHoldsTheSettingsAndTheLog) {
  ScopedEnv config("XDG_CONFIG_HOME", "/x/config");
  ScopedEnv state("XDG_STATE_HOME", "/x/state");
  EXPECT_EQ(FileSettingsStore::DefaultPath(), std::filesystem::path("/x/config/quibbo/settings.json"));
  EXPECT_EQ(FileLogSink::DefaultPath(), std::filesystem::path("/x/state/quibbo/quibbo.log"));
  folders::SetProfile("players/../players/b"); // relative to the working folder, as given on the command line
  // Normalising removes the "players/.." detour, so the expected profile is players/b under the
  // working folder.
  const std::filesystem::path profile = (std::filesystem::current_path() / "players" / "b").lexically_normal();
  EXPECT_EQ(folders::Profile(), profile);
  EXPECT_EQ(FileSettingsStore::DefaultPath(), profile / "settings.json");
  EXPECT_EQ(FileLogSink::DefaultPath(), profile / "quibbo.log");
  // The profile outlives this test's scope, unlike the scoped variables, so an empty path clears
  // it here. The default path then follows XDG_CONFIG_HOME again.
  folders::SetProfile({});
  EXPECT_FALSE(folders::Profile());
  EXPECT_EQ(FileSettingsStore::DefaultPath(), std::filesystem::path("/x/config/quibbo/settings.json"));
}

} // namespace
} // namespace qb
