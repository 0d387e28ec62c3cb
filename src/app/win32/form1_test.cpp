#include "app/win32/form1.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <chrono>

#include "app/win32/progress_form.h"
#include "app/win32/win32_front_end.h"
#include "platform/error.h"
#include "platform/win_io.h"
#include "test_support.h"

namespace kalvex::win32 {
namespace {

using platform::Narrow;
using testing::ScopedEnv;
using testing::TempDir;
using testing::WriteFile;

std::string TextOf(HWND window) {
  wchar_t text[4096] = {};
  ::GetWindowTextW(window, text, 4096);
  return Narrow(text);
}

std::string ClipboardText() {
  std::string text;
  if (!::OpenClipboard(nullptr)) return "(presse-papiers fermé)";
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    text = Narrow(static_cast<const wchar_t*>(::GlobalLock(data)));
    ::GlobalUnlock(data);
  }
  ::CloseClipboard();
  return text;
}

class RecordingFrontEnd : public Win32FrontEnd {
 public:
  using Win32FrontEnd::Win32FrontEnd;
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void RequestClose() override { ++close_requests; }
  std::vector<std::string> messages;
  int close_requests = 0;
};

class Win32Form1Test : public ::testing::Test {
 protected:
  Win32Form1Test() {
    WriteFile(dir_ / "Kalvex.ini", "");
    app_.Driver().SetIniFolder(dir_.path() + "/");
    for (const std::string& code : PortalCodes())
      app_.Driver().SetExporter(code, [this, code](RunContext& ctx) {
        ran_.push_back(code);
        ctx.window.SetText(WindowField::kParamServeur, "dépôt.example");
        ctx.window.SetText(WindowField::kParamPassword, "s3cret&é");
        ctx.window.SetAutoClose(true);
      });
  }
  HWND Find(const char* name) {
    HWND control = form().Control(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  TForm1& form() { return ui_.Form(); }

  TempDir dir_;
  ScopedEnv windir_{"Windir", dir_.path().c_str()};
  Application app_;
  RecordingFrontEnd ui_{app_};
  std::vector<std::string> ran_;
};

TEST_F(Win32Form1Test, TheRunsTextsReachTheControlsAndPasswordsAreMasked) {
  ui_.Start({"ParuVendu"});
  EXPECT_EQ(ran_, std::vector<std::string>{"PARUVENDU"});
  EXPECT_TRUE(::IsWindowVisible(form().Handle()));
  EXPECT_EQ(TextOf(form().Handle()), "Export des données pour PARUVENDU");
  EXPECT_EQ(TextOf(Find("BoxServer")), "Connexion FTP pour PARUVENDU : ");
  EXPECT_EQ(TextOf(Find("GroupBox1")), "Connexion Serveur Pixtrove : ");
  EXPECT_EQ(TextOf(Find("paramServeur")), "dépôt.example");
  EXPECT_EQ(TextOf(Find("paramRepertPixtrove")), "www/pixtrove");
  for (const char* name : {"paramPassword", "paramPasswordPixtrove"}) {
    EXPECT_TRUE(::GetWindowLongPtrW(Find(name), GWL_STYLE) & ES_PASSWORD) << name;
    EXPECT_EQ(::SendMessageW(Find(name), EM_GETPASSWORDCHAR, 0, 0), L'*') << name;
  }
  EXPECT_EQ(TextOf(Find("paramPassword")), "s3cret&é");
  EXPECT_FALSE(::IsWindowVisible(Find("Button1")));
  EXPECT_FALSE(::IsWindowVisible(Find("CBExport")));
  EXPECT_TRUE(::IsWindowVisible(Find("Button2")));

  // The 30th tick after the run's end asks for the close, not the 29th.
  for (int i = 0; i < 29; ++i) form().Timer1Timer();
  EXPECT_EQ(ui_.close_requests, 0);
  form().Timer1Timer();
  EXPECT_EQ(ui_.close_requests, 1);
}

TEST_F(Win32Form1Test, UserEditsAndTheComboGoBackIntoTheModelAndDemarrerRunsIt) {
  ui_.Start({});
  EXPECT_EQ(app_.Window().MemoLines(), std::vector<std::string>{"Syntax : Kalvex \"option\""});
  HWND user = Find("paramUser");
  ::SendMessageW(user, EM_SETSEL, 0, -1);
  for (wchar_t c : std::wstring(L"léa")) ::SendMessageW(user, WM_CHAR, c, 0);
  EXPECT_EQ(app_.Window().Text(WindowField::kParamUser), "léa");

  HWND combo = Find("CBExport");
  ::SendMessageW(combo, CB_SETCURSEL, 3, 0);
  ::SendMessageW(form().Handle(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
  EXPECT_EQ(app_.Window().Text(WindowField::kCBExport), "TopAnnonces");
  ::SendMessageW(Find("Button1"), BM_CLICK, 0, 0);
  EXPECT_EQ(ran_, std::vector<std::string>{"TOPANNONCES"});
  EXPECT_FALSE(::IsWindowVisible(Find("Button1")));
}

TEST_F(Win32Form1Test, ErrorsGoToTheMessageBoxAndVersionListsTheBlock) {
  app_.Driver().SetExporter("PARUVENDU", [](RunContext&) { throw Error("panne disque"); });
  ui_.Start({"ParuVendu"});
  EXPECT_EQ(ui_.messages, std::vector<std::string>{"panne disque"});
  for (int i = 0; i < 40; ++i) form().Timer1Timer();
  EXPECT_EQ(ui_.close_requests, 0);

  ::SendMessageW(Find("Button2"), BM_CLICK, 0, 0);
  form().ShowProgress();
  const std::string memo = TextOf(Find("Memo"));
  EXPECT_EQ(memo.find("Syntax"), std::string::npos) << memo;
  EXPECT_NE(memo.find("FileVersion : 1.1.0.0\r\nInternalName : "), std::string::npos) << memo;
}

TEST_F(Win32Form1Test, MemoShowsLongLinesShortenedAndCopiesThemWhole) {
  ui_.Start({});
  WindowModel& model = app_.Window();
  const std::string document = "-> Result : <document>" + std::string(20000, 'x') + "</document>";
  model.AddMemoLine("-> first");
  model.AddMemoLine(document);
  model.AddMemoLine("-> dernière");
  form().ShowProgress();
  HWND memo = Find("Memo");
  const int length = ::GetWindowTextLengthW(memo);
  std::wstring shown(static_cast<size_t>(length) + 1, L'\0');
  ::GetWindowTextW(memo, shown.data(), length + 1);
  shown.resize(static_cast<size_t>(length));
  EXPECT_EQ(Narrow(shown), "Syntax : Kalvex \"option\"\r\n-> first\r\n" +
                               MemoDisplayText(document, kMemoLineLimit) + "\r\n-> dernière");

  // The selected line is the one copied, whole.
  const auto line2 = static_cast<WPARAM>(::SendMessageW(memo, EM_LINEINDEX, 2, 0));
  ::SendMessageW(memo, EM_SETSEL, line2 + 3, line2 + 8);
  form().MemoMenuCommand(TForm1::kMenuCopyLine, form().MemoLineAt(nullptr));
  EXPECT_EQ(ClipboardText(), document);
  form().MemoMenuCommand(TForm1::kMenuCopyAll, 0);
  EXPECT_EQ(ClipboardText(),
            "Syntax : Kalvex \"option\"\r\n-> first\r\n" + document + "\r\n-> dernière");

  std::vector<std::string> entries;
  HMENU menu = form().MakeMemoMenu();
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    ::GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
    entries.push_back(Narrow(text));
  }
  ::DestroyMenu(menu);
  EXPECT_EQ(entries,
            (std::vector<std::string>{"&Copier", "Tout &sélectionner", "",
                                      "Copier la ligne entière", "Copier tout le journal"}));
}

TEST_F(Win32Form1Test, LabelsHeldBackByTheIntervalAreShownByTheWindowsTimer) {
  ui_.Start({});
  app_.Window().SetText(WindowField::kLabel1, "Image 1 : a.jpg");
  app_.Window().SetText(WindowField::kLabel1, "Image 2 : b.jpg");
  EXPECT_NE(TextOf(Find("Label1")), "Image 2 : b.jpg");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (TextOf(Find("Label1")) != "Image 2 : b.jpg" && std::chrono::steady_clock::now() < until) {
    ui_.ProcessPendingEvents();
    ::Sleep(10);
  }
  EXPECT_EQ(TextOf(Find("Label1")), "Image 2 : b.jpg");
}

TEST(Win32ProgressFormTest, CancelRecordsTheRequestAndHides) {
  TProgressForm dialog("Kalvex", nullptr);
  ::ShowWindow(dialog.Handle(), SW_SHOWNOACTIVATE);
  EXPECT_EQ(TextOf(dialog.Label()), "wait ...");
  dialog.SetText("C:\\photos\\véhicule.jpg");
  EXPECT_EQ(TextOf(dialog.Label()), "C:\\photos\\véhicule.jpg");
  dialog.SetPosition(70000);
  EXPECT_EQ(::SendMessageW(dialog.Bar(), PBM_GETRANGE, FALSE, 0), 65535);
  EXPECT_EQ(::SendMessageW(dialog.Bar(), PBM_GETPOS, 0, 0), 65535);
  EXPECT_FALSE(dialog.CancelRequested());
  ::SendMessageW(dialog.CancelButton(), BM_CLICK, 0, 0);
  EXPECT_TRUE(dialog.CancelRequested());
  EXPECT_FALSE(::IsWindowVisible(dialog.Handle()));
}

}  // namespace
}  // namespace kalvex::win32
