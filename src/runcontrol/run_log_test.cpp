#include "runcontrol/run_log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/error.h"
#include "platform/platform.h"
#include "test_support.h"
#include "test_system.h"

namespace kalvex {
namespace {

using testing::FakeClock;
using testing::PathExists;
using testing::ReadFile;
using testing::ScopedEnv;
using testing::TempDir;

class RunLogTest : public ::testing::Test {
 protected:
  RunLogTest() : windir_("Windir", dir_.path().c_str()), log_(state_, window_, clock_) {}
  std::string LogFile(const std::string& portal) {
    return dir_.path() + "/TEMP/DadozoVavire" + portal + ".log";
  }
  // The fake clock's time as the system shows it: "12/09/26 14:05:07" in the C locale.
  const std::string stamp_ = platform::FormatDateTime(FakeClock().Now());
  TempDir dir_;
  ScopedEnv windir_;
  RunState state_;
  WindowModel window_;
  FakeClock clock_;
  RunLog log_;
};

TEST_F(RunLogTest, RestartCreatesEmptyFileAndEchoesArrow) {
  state_.selected_portal = "PARUVENDU";
  log_.WriteLog("");
  EXPECT_EQ(ReadFile(LogFile("PARUVENDU")), "");
  ASSERT_EQ(window_.MemoLines().size(), 1u);
  EXPECT_EQ(window_.MemoLines()[0], "-> ");
}

TEST_F(RunLogTest, ALinkInPlaceOfTheLogIsRefusedAndItsTargetLeftAlone) {
  KALVEX_SKIP_UNLESS_LINKS();
  state_.selected_portal = "PARUVENDU";
  log_.WriteLog("");
  const std::string target = dir_ / "precious.txt";
  testing::WriteFile(target, "keep me");
  std::filesystem::remove(LogFile("PARUVENDU"));
  testing::MakeSymbolicLink(target, LogFile("PARUVENDU"));
  const std::string refused = "lien symbolique refusé";
  // Neither a restart (truncation) nor a line (append) goes through the link.
  for (const std::string& text : {std::string(), std::string("line")}) {
    try {
      log_.WriteLog(text);
      FAIL() << "no error";
    } catch (const IoError& e) {
      EXPECT_NE(std::string(e.what()).find(refused), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("DadozoVavirePARUVENDU.log"), std::string::npos);
    }
  }
  EXPECT_EQ(ReadFile(target), "keep me");
  // A dangling link does not get its target created.
  const std::string nowhere = dir_ / "created-through-link.txt";
  std::filesystem::remove(LogFile("PARUVENDU"));
  testing::MakeSymbolicLink(nowhere, LogFile("PARUVENDU"));
  EXPECT_THROW(log_.WriteLog("line"), IoError);
  EXPECT_THROW(log_.WriteLog(""), IoError);
  EXPECT_FALSE(PathExists(nowhere));
}

TEST_F(RunLogTest, LinesAreStampedWithCrLf) {
  state_.selected_portal = "PARUVENDU";
  log_.WriteLog("");
  log_.WriteLog("A");
  log_.WriteLog("Nb Images : 2");
  EXPECT_EQ(ReadFile(LogFile("PARUVENDU")), stamp_ + " - A\r\n" + stamp_ + " - Nb Images : 2\r\n");
  EXPECT_EQ(window_.MemoLines().back(), "-> " + stamp_ + " - Nb Images : 2");
}

// The file is in the system's code page (Windows-1252 on a French Windows, UTF-8 on
// POSIX); the memo keeps the text as it is.
TEST_F(RunLogTest, TheFileIsInTheSystemsCodePage) {
  const std::string code_page = platform::TextFileCodePage();
  if (!code_page.empty() && code_page != "windows-1252")
    GTEST_SKIP() << "the system's code page is " << code_page;
  state_.selected_portal = "PARUVENDU";
  log_.WriteLog("Prix 9 990 € à Łódź");
  EXPECT_EQ(ReadFile(LogFile("PARUVENDU")),
            stamp_ + (code_page.empty() ? " - Prix 9 990 \xE2\x82\xAC \xC3\xA0 \xC5\x81\xC3\xB3"
                                          "d\xC5\xBA\r\n"
                                        : " - Prix 9 990 \x80 \xE0 ?\xF3"
                                          "d?\r\n"));
  EXPECT_EQ(window_.MemoLines().back(), "-> " + stamp_ + " - Prix 9 990 € à Łódź");
}

TEST_F(RunLogTest, RestartEmptiesFileButKeepsMemo) {
  state_.selected_portal = "AUTOSCOUT24";
  log_.WriteLog("");
  for (int i = 0; i < 10; ++i) log_.WriteLog("line " + std::to_string(i));
  log_.WriteLog("");
  EXPECT_EQ(ReadFile(LogFile("AUTOSCOUT24")), "");
  EXPECT_EQ(window_.MemoLines().size(), 12u);
  EXPECT_EQ(window_.MemoLines().back(), "-> ");
}

// A photo name with CR LF must not forge a line of the log or of the console.
TEST_F(RunLogTest, ControlCharactersOfTheTextAreEscapedIntoOneLine) {
  log_.WriteLog("Pb Existence : ",
                "a\r\n12/09/26 14:05:07 - Transfert FTP OK\x1b[2J\tC:\\x\xC2\x9B\x7F");
  const std::string line = stamp_ +
                           " - Pb Existence : a\\r\\n12/09/26 14:05:07 - Transfert FTP OK\\x1B[2J"
                           "\\tC:\\x\\xC2\\x9B\\x7F";
  EXPECT_EQ(ReadFile(LogFile("")), line + "\r\n");
  EXPECT_EQ(window_.MemoLines().back(), "-> " + line);
  // Accents and the euro sign are text, not controls.
  log_.WriteLog("Pb Existence : été €");
  EXPECT_EQ(window_.MemoLines().back(), "-> " + stamp_ + " - Pb Existence : été €");
}

TEST_F(RunLogTest, PrefixAndTextMakeOneLine) {
  const std::string document(100000, 'x');
  log_.WriteLog("Result : ", document);
  log_.WriteLog("", "B");
  EXPECT_EQ(ReadFile(LogFile("")),
            stamp_ + " - Result : " + document + "\r\n" + stamp_ + " - B\r\n");
  ASSERT_EQ(window_.MemoLines().size(), 2u);
  EXPECT_EQ(window_.MemoLines()[0], "-> " + stamp_ + " - Result : " + document);
  EXPECT_EQ(window_.MemoLines()[1], "-> " + stamp_ + " - B");
}

TEST_F(RunLogTest, PathFollowsSelectedPortalAndAppendCreatesMissingFile) {
  log_.WriteLog("Fichier INI non trouvé : x");
  EXPECT_TRUE(PathExists(dir_.path() + "/TEMP/DadozoVavire.log"));
  state_.selected_portal = "INFOPRESS";
  EXPECT_EQ(log_.LogPath(), dir_.path() + "\\TEMP\\DadozoVavireINFOPRESS.log");
  log_.WriteLog("B");  // never restarted: created
  EXPECT_EQ(ReadFile(LogFile("INFOPRESS")), stamp_ + " - B\r\n");
}

TEST_F(RunLogTest, UnwritableFolderRaisesAndAddsNoMemoLine) {
  if (!testing::IsPosixSystem())
    GTEST_SKIP() << "on Windows a folder's read-only attribute does not stop writing in it";
  ASSERT_TRUE(std::filesystem::create_directory(dir_.path() + "/TEMP"));
  testing::SetFileMode(dir_.path() + "/TEMP", 0555);
  if (testing::Writable(dir_.path() + "/TEMP"))
    GTEST_SKIP() << "running as a user who writes anywhere";
  EXPECT_THROW(log_.WriteLog("A"), IoError);
  EXPECT_TRUE(window_.MemoLines().empty());
}

TEST_F(RunLogTest, LogPathIsAFolderRaises) {
  ASSERT_TRUE(std::filesystem::create_directory(dir_.path() + "/TEMP"));
  ASSERT_TRUE(std::filesystem::create_directory(LogFile("")));
  try {
    log_.WriteLog("A");
    FAIL();
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), EISDIR);
    EXPECT_NE(std::string(e.what()).find("DadozoVavire.log"), std::string::npos);
  }
  EXPECT_THROW(log_.WriteLog(""), IoError);
}

}  // namespace
}  // namespace kalvex
