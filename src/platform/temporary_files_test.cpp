#include "platform/temporary_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/platform.h"
#include "test_support.h"
#include "test_system.h"

namespace kalvex::platform {
namespace {

using testing::PathExists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TemporaryFileTest, CarriesTheMarkAndIsEitherRenamedIntoPlaceOrRemoved) {
  TempDir dir;
  SetTemporaryFileTag("PARUVENDU");
  EXPECT_EQ(TemporaryFileMarker(), ".kalvex-tmp-PARUVENDU-");
  const std::string target = dir / "FerlaneDatasVO-20261209.xml";
  {
    TemporaryFile file(target, "FerlaneDatasVO-20261209.xml");
    EXPECT_EQ(file.path().substr(0, target.size() + 22), target + ".kalvex-tmp-PARUVENDU-");
    EXPECT_EQ(file.path().size(), target.size() + 22 + 6);
    file.Write("half");
    EXPECT_FALSE(PathExists(target));
  }
  EXPECT_TRUE(Names(dir.path()).empty());  // dropped without Commit: gone
  WriteFile(target, "old");
  TemporaryFile file(target, "x");
  file.Write("new");
  file.Commit();
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"FerlaneDatasVO-20261209.xml"});
  if (testing::IsPosixSystem()) {
    EXPECT_EQ(testing::FileMode(target), testing::NewFileMode());
  }
}

TEST(TemporaryFileTest, StaleFilesOfTheSameTagOnlyAreRemoved) {
  TempDir dir;
  SetTemporaryFileTag("LEBONCOIN");
  for (const char* name :
       {"a.xml.kalvex-tmp-LEBONCOIN-x1y2z3", "b.zip.kalvex-tmp-LEBONCOIN-a.bcdefg",
        "c.xml.kalvex-tmp-INFOPRESS-x1y2z3", "c.xml", "d.xml.XXXXXX"})
    WriteFile(dir / name, "x");
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path()), 2);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{
                                   "c.xml", "c.xml.kalvex-tmp-INFOPRESS-x1y2z3", "d.xml.XXXXXX"}));
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir / "missing"), 0);
}

// A child process stopped by a signal while files are in the making.
int ChildStoppedWhileWriting(const TempDir& dir, testing::StopRequest request) {
  testing::ForkedChild child([&]() -> char {
    InstallSignalCleanup();
    SetTemporaryFileTag("PARUVENDU");
    TemporaryFile file(dir / "export.xml", "export.xml");
    file.Write("a document half written");
    // A library's own temporary name, derived from ours, and a backup elsewhere.
    WriteFile(file.path() + ".Zz91aB", "library");
    WriteFile(dir / "zzzAbCdEf", "backup");
    RemovedOnSignal library(file.path() + ".", 6);
    RemovedOnSignal backup(dir / "zzzAbCdEf");
    testing::SendStopToSelf(request);
    testing::WaitToBeEnded();  // the signal thread ends the process
  });
  return child.Wait();
}

// Started with KALVEX_STOPPED_WRITER=<folder>, this test program runs no test: it writes
// files in the making in the folder as the forked child above does, says so in
// <folder>.ready and waits for a console event to end it (Windows has no fork).
const bool kStoppedWriter = [] {
  const std::string folder = GetEnv("KALVEX_STOPPED_WRITER");
  if (folder.empty()) return false;
  InstallSignalCleanup();
  SetTemporaryFileTag("PARUVENDU");
  static TemporaryFile file(JoinPath(folder, "export.xml"), "export.xml");
  file.Write("a document half written");
  WriteFile(file.path() + ".Zz91aB", "library");
  WriteFile(JoinPath(folder, "zzzAbCdEf"), "backup");
  static RemovedOnSignal library(file.path() + ".", 6);
  static RemovedOnSignal backup(JoinPath(folder, "zzzAbCdEf"));
  WriteFile(folder + ".ready", "");
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}();

TEST(SignalCleanupTest, AStopSignalRemovesFilesInTheMakingAndExitsWith128PlusItsNumber) {
  using testing::StopRequest;
  if (!testing::IsPosixSystem()) {
    // Ctrl+Break, the console event one process can send to another's group: taken for
    // SIGTERM, it ends the run with 143.
    TempDir dir;
    WriteFile(dir / "export.xml", "the last complete export");
    WriteFile(dir / "unrelated.xml.Zz91aB", "not ours");
    testing::ProcessOptions options;
    options.environment = {{"KALVEX_STOPPED_WRITER", dir.path()}};
    testing::Process writer({ExecutablePath()}, options);
    const std::string ready = dir.path() + ".ready";
    for (int tries = 0; tries < 600 && !PathExists(ready); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(PathExists(ready)) << "the writer did not start";
    std::filesystem::remove(ready);
    writer.Stop(StopRequest::kTerminate);
    int exit_code = -1;
    for (int tries = 0; tries < 200 && !writer.HasEnded(&exit_code); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!writer.HasEnded()) {
      writer.Kill();
      GTEST_SKIP() << "the Ctrl+Break event reached no process: Wine 8 delivers none between "
                      "programs started without a console (a limit of Wine, not of Windows)";
    }
    EXPECT_EQ(exit_code, 128 + 15);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"export.xml", "unrelated.xml.Zz91aB"}));
    EXPECT_EQ(ReadFile(dir / "export.xml"), "the last complete export");
    return;
  }
  for (StopRequest request :
       {StopRequest::kTerminate, StopRequest::kInterrupt, StopRequest::kHangUp}) {
    TempDir dir;
    WriteFile(dir / "export.xml", "the last complete export");
    WriteFile(dir / "unrelated.xml.Zz91aB", "not ours");
    EXPECT_EQ(ChildStoppedWhileWriting(dir, request), testing::ExitCodeOnStop(request));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"export.xml", "unrelated.xml.Zz91aB"}))
        << testing::ExitCodeOnStop(request);
    EXPECT_EQ(ReadFile(dir / "export.xml"), "the last complete export");
  }
}

}  // namespace
}  // namespace kalvex::platform
