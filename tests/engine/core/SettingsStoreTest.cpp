// The settings store: typed values, persistence, atomic saves under simulated and real crashes, and unreadable
// files set aside instead of overwritten.
#include "engine/core/AtomicFile.h"
#include "engine/store/FileSettingsStore.h"
#include "engine/store/MemorySettingsStore.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace qb {
namespace {

// Reads in binary mode so that comparisons are byte for byte. A file that cannot be opened gives
// an empty string rather than an error, which the two-process test uses to skip reads made before
// the first save.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Temporary files of saves of `path` still in its folder.
int LeftoverTempFiles(const std::filesystem::path& path) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
    count += IsAtomicTempFileOf(path, entry.path()) ? 1 : 0;
  return count;
}

// One set of expectations for both stores, as a template because it needs only their shared method
// names. The order matters: READ_V is read as an int, then replaced by text, then deleted.
template <class Store> void ExpectTypedValues(Store& store) {
  store.SetInt("READ_V", 3);
  store.SetFloat("volume", 0.25f);
  store.SetString("name", "玩家\"1\"\n");
  EXPECT_EQ(store.GetInt("READ_V"), 3);
  EXPECT_EQ(store.GetFloat("volume"), 0.25f);
  EXPECT_EQ(store.GetString("name"), "玩家\"1\"\n");
  // A key of another type, or a missing one, gives the default.
  EXPECT_EQ(store.GetInt("volume", -1), -1);
  EXPECT_EQ(store.GetString("READ_V", "d"), "d");
  EXPECT_EQ(store.GetInt("missing", 7), 7);
  // Setting a key under another type replaces the old value: the int read below gives the default
  // -1, not the earlier 3.
  store.SetString("READ_V", "now text");
  EXPECT_EQ(store.GetInt("READ_V", -1), -1);
  EXPECT_TRUE(store.HasKey("READ_V"));
  store.DeleteKey("READ_V");
  EXPECT_FALSE(store.HasKey("READ_V"));
}

TEST(SettingsStore, MemoryAndFileStoresKeepTypedValues) {
  MemorySettingsStore memory;
  ExpectTypedValues(memory);
  test::TempDir dir;
  FileSettingsStore file(dir.path() / "quibbo" / "settings.json");
  ExpectTypedValues(file);
}

TEST(SettingsStore, SavedValuesComeBackInANewStore) {
  test::TempDir dir;
  // The test does not create the "quibbo" folder itself, so the save below also depends on the
  // store making it.
  const auto path = dir.path() / "quibbo" / "settings.json";
  {
    FileSettingsStore store(path);
    store.SetInt("agreed", 1);
    // This value has no exact binary form, yet it is compared with == after loading, so the text
    // in the file must carry enough digits to give back the same float.
    store.SetFloat("f", -1.5e-3f);
    store.SetString("s", "a b");
    ASSERT_TRUE(store.Save());
    store.SetInt("unsaved", 9); // saved when the store goes
  }
  // Opened only after the inner scope has closed, because "unsaved" reaches the file through the
  // first store's destructor.
  FileSettingsStore again(path);
  EXPECT_EQ(again.GetInt("agreed"), 1);
  EXPECT_EQ(again.GetFloat("f"), -1.5e-3f);
  EXPECT_EQ(again.GetString("s"), "a b");
  EXPECT_EQ(again.GetInt("unsaved"), 9);
}

TEST(SettingsStore, CrashAtAnyStepOfASaveLeavesTheOldOrTheNewContent) {
  const AtomicWriteStep steps[] = {AtomicWriteStep::TempOpened, AtomicWriteStep::HalfWritten,
                                   AtomicWriteStep::TempSynced, AtomicWriteStep::Renamed};
  for (AtomicWriteStep crashAt : steps) {
    test::TempDir dir;
    const auto path = dir.path() / "settings.json";
    {
      // This store has no step hook, so its save runs through and leaves v = 1 as the old content
      // that the crashing save must not damage.
      FileSettingsStore store(path);
      store.SetInt("v", 1);
      ASSERT_TRUE(store.Save());
    }
    {
      // Declared before the store and so destroyed after it: the sink is still there during the
      // store's save at destruction.
      test::CapturingLogSink sink;
      // The hook is asked at each step of a save. Returning false at the chosen step stops the
      // save there, as a crash would; the other steps return true and go on.
      FileSettingsStore store(path, [crashAt](AtomicWriteStep step) { return step != crashAt; });
      store.SetInt("v", 2);
      // A stop at Renamed also counts as a failed save, although the new content is already in
      // place. A false result therefore does not prove that the old file still stands.
      EXPECT_FALSE(store.Save());
      EXPECT_TRUE(sink.Contains("settings not saved", LogLevel::Error));
    } // its last-chance save at destruction crashes the same way
    FileSettingsStore after(path);
    // Until the rename the old content stands; from it on, the new.
    EXPECT_EQ(after.GetInt("v", -1), crashAt == AtomicWriteStep::Renamed ? 2 : 1) << static_cast<int>(crashAt);
    EXPECT_TRUE(after.setAside().empty());
    EXPECT_EQ(LeftoverTempFiles(path), 0); // what the crash left is cleared at the next start
  }
}

TEST(SettingsStore, TwoProcessesSavingOneFileAlwaysLeaveAWholeFile) {
  test::TempDir dir;
  const auto path = dir.path() / "settings.json";
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    // The parent goes on to fork the next child. A child stays in this loop body and leaves it
    // through _exit, so it never forks or reaches the checks below.
    if (children[c] != 0) continue;
    FileSettingsStore store(path); // each start-up also clears leftovers while the other saves
    // Each child pads with its own letter, 'a' or 'b', and the 20000 characters make a save big
    // enough for a reader to meet it half done if the file were written in place.
    const std::string padding(20000, static_cast<char>('a' + c));
    for (int i = 0; i < 150; ++i) {
      store.SetInt("counter", i);
      store.SetString("padding", padding);
      // _exit skips destructors and the test framework's own shutdown, which belong to the parent
      // process. The exit code carries the failure to the waitpid check.
      if (!store.Save()) _exit(1);
    }
    _exit(0);
  }
  int reads = 0;
  int torn = 0;
  int running = 2;
  // The file is read in the same pass that reaps the last child, so at least one read follows the
  // final save even if both children finish quickly.
  while (running > 0) {
    for (pid_t& child : children) {
      int status = 0;
      // WNOHANG returns 0 while the child still runs, so the reads are not held up. A reaped child
      // is set to 0 and skipped from then on.
      if (child > 0 && waitpid(child, &status, WNOHANG) == child) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
        child = 0;
        --running;
      }
    }
    const std::string text = ReadAll(path);
    if (text.empty()) continue; // not written yet
    ++reads;
    // accept only reports whether the text is valid JSON and does not throw, so a torn read is
    // counted and the loop goes on.
    torn += nlohmann::json::accept(text) ? 0 : 1;
  }
  EXPECT_GT(reads, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_EQ(LeftoverTempFiles(path), 0);
}

TEST(SettingsStore, AStartUpLeavesASaveInProgressAlone) {
  test::TempDir dir;
  const auto path = dir.path() / "settings.json";
  bool startedMidway = false;
  FileSettingsStore first(path, [&](AtomicWriteStep step) {
    if (step == AtomicWriteStep::HalfWritten && !startedMidway) {
      startedMidway = true;
      // Built and destroyed while the first store's temporary file is half written. If its
      // start-up clearing removed that file, the first store would have nothing to rename and its
      // Save below would fail.
      FileSettingsStore second(path); // a second game starting while the first one saves
    }
    return true;
  });
  first.SetInt("v", 7);
  EXPECT_TRUE(first.Save());
  EXPECT_TRUE(startedMidway);
  EXPECT_EQ(FileSettingsStore(path).GetInt("v"), 7);
}

TEST(SettingsStore, KilledDuringSavesTheFileIsAlwaysWhole) {
  // A child saves ever-changing values in a loop and is killed mid-way; the file must load cleanly with one of
  // the values it saved.
  test::TempDir dir;
  const auto path = dir.path() / "settings.json";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    FileSettingsStore store(path);
    std::string padding(20000, 'x');
    for (int i = 0;; ++i) {
      store.SetInt("counter", i);
      // The counter is repeated at the end of the padding, so a file mixing two saves would show
      // up as a mismatch between the two values.
      store.SetString("padding", padding + std::to_string(i));
      store.Save();
      // Sent once, after the save with counter 20 has returned, which is why the parent may expect
      // a counter of at least 20 later.
      if (i == 20) {
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
      }
    }
  }
  // With the parent's copy of the write end closed, the read below returns 0 if the child dies
  // early, instead of blocking for good.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1); // the child has saved 20 times and keeps saving
  // SIGKILL cannot be caught, so the child gets no destructor and no clean-up, wherever in a save
  // it happens to be.
  kill(child, SIGKILL);
  int status = 0;
  // Waits until the child is really gone, so nothing writes to the file while the new store loads
  // it.
  waitpid(child, &status, 0);
  close(ready[0]);

  test::CapturingLogSink sink;
  FileSettingsStore after(path);
  EXPECT_TRUE(after.setAside().empty());
  const int counter = after.GetInt("counter", -1);
  EXPECT_GE(counter, 20);
  EXPECT_EQ(after.GetString("padding"), std::string(20000, 'x') + std::to_string(counter));
}

TEST(SettingsStore, UnreadableFileIsSetAsideAndReportedNeverOverwritten) {
  // The rows include broken syntax, a wrong top-level type, a wrong value type and a version of
  // 99. The last two ints do not fit a 32-bit int: cut down, 18446744073709551615 would turn into
  // -1 and 2147483648 into -2147483648.
  const char* contents[] = {"{not json", "[1, 2]", R"({"version": 1, "values": {"k": {"int": "x"}}})",
                            R"({"version": 99, "values": {}})", "",
                            R"({"version": 1, "values": {"k": {"int": 18446744073709551615}}})",
                            R"({"version": 1, "values": {"k": {"int": 2147483648}}})"};
  for (const char* content : contents) {
    test::TempDir dir;
    const auto path = dir.path() / "settings.json";
    // The temporary stream closes at the end of this statement, so the content is in the file
    // before the store opens it.
    std::ofstream(path, std::ios::binary) << content;
    test::CapturingLogSink sink;
    FileSettingsStore store(path);
    ASSERT_FALSE(store.setAside().empty()) << content;
    EXPECT_EQ(ReadAll(store.setAside()), content);
    EXPECT_TRUE(sink.Contains("unreadable", LogLevel::Error));
    EXPECT_FALSE(store.HasKey("k"));
    store.SetInt("k", 5);
    EXPECT_TRUE(store.Save());
    // Compared again after a save, which must write a new settings file and leave the set-aside
    // one as it was.
    EXPECT_EQ(ReadAll(store.setAside()), content);
  }
}

} // namespace
} // namespace qb
