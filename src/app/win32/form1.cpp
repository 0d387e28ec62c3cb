#include "app/win32/form1.h"

#include <commctrl.h>
#include <windowsx.h>

#include <chrono>
#include <cstring>
#include <exception>

#include "app/app_texts.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "platform/win_io.h"

namespace kalvex::win32 {

namespace {

using platform::Narrow;
using platform::Wide;

constexpr wchar_t kFormClass[] = L"KalvexForm1";
constexpr int kButton1 = 1001;
constexpr int kButton2 = 1002;
constexpr int kCBExport = 1003;
constexpr int kMemo = 1004;
constexpr int kFirstEdit = 1100;  // + the field's number
constexpr UINT_PTR kTimer1 = 1;
constexpr UINT_PTR kProgressTimer = 2;
constexpr UINT_PTR kMemoSubclass = 1;

struct MenuDestroyer {
  void operator()(HMENU menu) const { ::DestroyMenu(menu); }
};
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer>;

struct GlobalFreer {
  void operator()(void* memory) const { ::GlobalFree(memory); }
};

struct ClipboardCloser {
  ~ClipboardCloser() { ::CloseClipboard(); }
};

std::string TextOf(HWND control) {
  const int length = ::GetWindowTextLengthW(control);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(control, text.data(), length + 1)));
  return Narrow(text);
}

// Group boxes and buttons read "&" as a mnemonic; their texts come from data.
std::string WithoutMnemonics(const std::string& text) {
  std::string plain;
  for (char c : text) {
    plain += c;
    if (c == '&') plain += '&';
  }
  return plain;
}

const char* StandardActionText(const char* object_name) {
  for (const app_text::StandardAction& action : app_text::kStandardActions)
    if (std::strcmp(action.object_name, object_name) == 0) return action.text;
  return object_name;
}

}  // namespace

UniqueFont MakeDesignFont() {
  return UniqueFont(::CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif"));
}

void CopyToClipboard(HWND owner, const std::string& text) {
  const std::wstring wide = Wide(text);
  std::unique_ptr<void, GlobalFreer> memory(
      ::GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t)));
  if (!memory) return;
  if (void* bytes = ::GlobalLock(memory.get())) {
    std::memcpy(bytes, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    ::GlobalUnlock(memory.get());
  }
  // Another program may hold the clipboard for a moment.
  bool open = false;
  for (int attempt = 0; attempt < 10 && !(open = ::OpenClipboard(owner)); ++attempt) ::Sleep(10);
  if (!open) return;
  ClipboardCloser closer;
  ::EmptyClipboard();
  if (::SetClipboardData(CF_UNICODETEXT, memory.get())) memory.release();  // the system's now
}

TForm1::TForm1(Application& app)
    : app_(app), executable_path_(platform::ExecutablePath()), font_(MakeDesignFont()) {
  static const bool registered = [] {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    WNDCLASSEXW form_class{};
    form_class.cbSize = sizeof(form_class);
    form_class.lpfnWndProc = &TForm1::WindowProc;
    form_class.hInstance = ::GetModuleHandleW(nullptr);
    form_class.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    form_class.hIcon = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    form_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form_class.lpszClassName = kFormClass;
    return ::RegisterClassExW(&form_class) != 0;
  }();
  if (!registered) throw Error("Fenêtre d'état : classe de fenêtre non enregistrée");
  ::CreateWindowExW(0, kFormClass, L"Form1",
                    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 198, 107, 515, 512,
                    nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
  if (!window_) throw Error("Fenêtre d'état non créée");

  group_box1_ = Make(WC_BUTTONW, "GroupBox1", "", BS_GROUPBOX, 8, 0, 241, 201);
  Make(WC_STATICW, "Label3", "Serveur FTP :", SS_NOPREFIX, 16, 24, 200, 13);
  Make(WC_STATICW, "Label4", "Utilisateur :", SS_NOPREFIX, 16, 64, 200, 13);
  Make(WC_STATICW, "Label5", "Mot de passe : ", SS_NOPREFIX, 16, 104, 200, 13);
  Make(WC_STATICW, "Label6", "Répertoire : ", SS_NOPREFIX, 16, 150, 200, 13);
  MakeEdit(WindowField::kParamServeurPixtrove, "paramServeurPixtrove", 16, 40, false);
  MakeEdit(WindowField::kParamUserPixtrove, "paramUserPixtrove", 16, 80, false);
  MakeEdit(WindowField::kParamPasswordPixtrove, "paramPasswordPixtrove", 16, 120, true);
  MakeEdit(WindowField::kParamRepertPixtrove, "paramRepertPixtrove", 16, 164, false);

  box_server_ = Make(WC_BUTTONW, "BoxServer", "", BS_GROUPBOX, 256, 0, 241, 201);
  Make(WC_STATICW, "lbServer", "Serveur FTP :", SS_NOPREFIX, 264, 24, 200, 13);
  Make(WC_STATICW, "LbUser", "Utilisateur :", SS_NOPREFIX, 264, 64, 200, 13);
  Make(WC_STATICW, "LbPassword", "Mot de passe : ", SS_NOPREFIX, 264, 104, 200, 13);
  Make(WC_STATICW, "Label7", "Répertoire :", SS_NOPREFIX, 264, 152, 200, 13);
  MakeEdit(WindowField::kParamServeur, "paramServeur", 264, 40, false);
  MakeEdit(WindowField::kParamUser, "paramUser", 264, 80, false);
  MakeEdit(WindowField::kParamPassword, "paramPassword", 264, 120, true);
  MakeEdit(WindowField::kParamRepert, "paramRepert", 264, 168, false);

  cb_export_ =
      Make(WC_COMBOBOXW, "CBExport", "", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP,
           320, 208, 177, 160, kCBExport);
  for (const char* item : kCBExportItems)
    ::SendMessageW(cb_export_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
  button1_ = Make(WC_BUTTONW, "Button1", "Démarrer", BS_PUSHBUTTON | WS_TABSTOP, 320, 240, 177, 49,
                  kButton1);
  Make(WC_BUTTONW, "Button2", "Version", BS_PUSHBUTTON | WS_TABSTOP, 256, 240, 57, 49, kButton2);

  // The progress labels end where the buttons begin, whatever their text, so that a new
  // text never changes the layout.
  label1_ = Make(WC_STATICW, "Label1", "", SS_NOPREFIX | SS_ENDELLIPSIS, 16, 232, 236, 16);
  label2_ = Make(WC_STATICW, "Label2", "", SS_NOPREFIX | SS_ENDELLIPSIS, 16, 264, 236, 16);

  Make(WC_BUTTONW, "BoxMemo", "Etat : ", BS_GROUPBOX, 8, 296, 489, 177);
  memo_ = Make(WC_EDITW, "Memo", "",
               ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL |
                   WS_HSCROLL | WS_TABSTOP,
               16, 312, 473, 153, kMemo);
  ::SetWindowLongPtrW(memo_, GWL_EXSTYLE, WS_EX_CLIENTEDGE);
  ::SetWindowPos(memo_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  ::SendMessageW(memo_, EM_SETLIMITTEXT, 0, 0);  // as long as memory allows
  ::SetWindowSubclass(memo_, &TForm1::MemoProc, kMemoSubclass, reinterpret_cast<DWORD_PTR>(this));

  Render();
  app_.Window().SetObserver(this);
  // The timer ticks from the window's creation on.
  ::SetTimer(Handle(), kTimer1, 1000, nullptr);
}

TForm1::~TForm1() {
  app_.Window().SetObserver(nullptr);
  ::KillTimer(Handle(), kTimer1);
  ::RemoveWindowSubclass(memo_, &TForm1::MemoProc, kMemoSubclass);
  ::SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);
  window_.reset();
}

HWND TForm1::Make(const wchar_t* window_class, const char* name, const char* text, DWORD style,
                  int left, int top, int width, int height, int id) {
  HWND control = ::CreateWindowExW(0, window_class, Wide(text).c_str(),
                                   WS_CHILD | WS_VISIBLE | style, left, top, width, height,
                                   Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   ::GetModuleHandleW(nullptr), nullptr);
  if (!control) throw Error(std::string("Fenêtre d'état : contrôle non créé : ") + name);
  ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  controls_.emplace_back(name, control);
  return control;
}

void TForm1::MakeEdit(WindowField field, const char* name, int left, int top, bool password) {
  const int id = kFirstEdit + static_cast<int>(field);
  HWND edit = Make(WC_EDITW, name, "", ES_AUTOHSCROLL | WS_TABSTOP | (password ? ES_PASSWORD : 0),
                   left, top, 225, 21, id);
  ::SetWindowLongPtrW(edit, GWL_EXSTYLE, WS_EX_CLIENTEDGE);
  ::SetWindowPos(edit, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  if (password) ::SendMessageW(edit, EM_SETPASSWORDCHAR, L'*', 0);
  edits_[static_cast<size_t>(field)] = edit;
}

HWND TForm1::Control(const std::string& name) const {
  for (const auto& [control_name, control] : controls_)
    if (control_name == name) return control;
  return nullptr;
}

bool TForm1::Visible() const { return ::IsWindowVisible(Handle()) != FALSE; }

void TForm1::SetControlText(HWND control, const std::string& text) {
  if (TextOf(control) == text) return;
  setting_text_ = true;
  ::SetWindowTextW(control, Wide(text).c_str());
  setting_text_ = false;
}

// Shows every model value; afterwards the observer calls keep the controls current.
void TForm1::Render() {
  const WindowModel& model = app_.Window();
  for (size_t i = 0; i < static_cast<size_t>(WindowField::kCount); ++i) {
    const auto field = static_cast<WindowField>(i);
    TextChanged(field, model.Text(field));
  }
  MemoCleared();
  ShowMemoLines();
  ControlsVisibilityChanged(model.ManualStartVisible());
}

void TForm1::TextChanged(WindowField field, const std::string& text) {
  switch (field) {
    case WindowField::kLabel1:
    case WindowField::kLabel2:
      // The labels change for every photo: they read the model when they are shown.
      pacer_.LabelsChanged();
      ShowProgressSoon();
      break;
    case WindowField::kCaption:
      SetControlText(Handle(), text);
      break;
    case WindowField::kGroupBox1:
      SetControlText(group_box1_, WithoutMnemonics(text));
      break;
    case WindowField::kBoxServer:
      SetControlText(box_server_, WithoutMnemonics(text));
      break;
    case WindowField::kCBExport:
      SetControlText(cb_export_, text);
      break;
    case WindowField::kCount:
      break;
    default:
      if (HWND edit = edits_[static_cast<size_t>(field)]) SetControlText(edit, text);
      break;
  }
}

void TForm1::ShowProgressSoon() {
  if (!Visible()) return;  // shown with the window
  const std::chrono::milliseconds wait = pacer_.Wait(DisplayPacer::Clock::now());
  if (wait.count() == 0) {
    ShowProgress();
  } else if (!progress_timer_armed_) {
    ::SetTimer(Handle(), kProgressTimer, static_cast<UINT>(wait.count()), nullptr);
    progress_timer_armed_ = true;
  }
}

void TForm1::ShowProgress() {
  if (progress_timer_armed_) {
    ::KillTimer(Handle(), kProgressTimer);
    progress_timer_armed_ = false;
  }
  ShowLabels();
  ShowMemoLines();
  pacer_.Shown(DisplayPacer::Clock::now());
}

void TForm1::ShowLabels() {
  if (!pacer_.TakeLabels()) return;
  SetControlText(label1_, app_.Window().Text(WindowField::kLabel1));
  SetControlText(label2_, app_.Window().Text(WindowField::kLabel2));
}

void TForm1::MemoLineAdded(const std::string& /*line*/) { ShowProgressSoon(); }

void TForm1::ShowMemoLines() {
  const std::vector<std::string>& lines = app_.Window().MemoLines();
  size_t shown = pacer_.MemoLinesShown();
  if (shown == lines.size()) return;
  std::wstring added;
  for (; shown < lines.size(); ++shown) {
    if (shown > 0) added += L"\r\n";
    added += Wide(MemoDisplayText(lines[shown], kMemoLineLimit));
  }
  pacer_.SetMemoLinesShown(shown);
  // The new lines go in as one edit at the end; the view follows them when it showed the
  // end before, and the user's selection stays.
  SCROLLINFO bar{};
  bar.cbSize = sizeof(bar);
  bar.fMask = SIF_ALL;
  const bool follow =
      !::GetScrollInfo(memo_, SB_VERT, &bar) || bar.nPos + static_cast<int>(bar.nPage) > bar.nMax;
  const int first_visible = static_cast<int>(::SendMessageW(memo_, EM_GETFIRSTVISIBLELINE, 0, 0));
  DWORD start = 0;
  DWORD end = 0;
  ::SendMessageW(memo_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
  const int length = ::GetWindowTextLengthW(memo_);
  ::SendMessageW(memo_, EM_SETSEL, length, length);
  ::SendMessageW(memo_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
  ::SendMessageW(memo_, EM_SETSEL, start, end);
  if (follow) {
    ::SendMessageW(memo_, WM_VSCROLL, SB_BOTTOM, 0);
  } else {
    const int now_visible = static_cast<int>(::SendMessageW(memo_, EM_GETFIRSTVISIBLELINE, 0, 0));
    ::SendMessageW(memo_, EM_LINESCROLL, 0, first_visible - now_visible);
  }
}

void TForm1::MemoCleared() {
  setting_text_ = true;
  ::SetWindowTextW(memo_, L"");
  setting_text_ = false;
  pacer_.SetMemoLinesShown(0);
}

void TForm1::ControlsVisibilityChanged(bool visible) {
  ::ShowWindow(button1_, visible ? SW_SHOWNA : SW_HIDE);
  ::ShowWindow(cb_export_, visible ? SW_SHOWNA : SW_HIDE);
}

void TForm1::Show() {
  ::ShowWindow(Handle(), SW_SHOW);
  ::UpdateWindow(Handle());
  ShowProgress();
}

size_t TForm1::MemoLineAt(const POINT* point) const {
  DWORD start = 0;
  DWORD end = 0;
  ::SendMessageW(memo_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
  if (start != end || !point)
    return static_cast<size_t>(::SendMessageW(memo_, EM_LINEFROMCHAR, start, 0));
  // One text line per memo line, all of the font's height, from the first one shown.
  TEXTMETRICW metrics{};
  if (HDC context = ::GetDC(memo_)) {
    HGDIOBJ before = ::SelectObject(context, font_.get());
    ::GetTextMetricsW(context, &metrics);
    ::SelectObject(context, before);
    ::ReleaseDC(memo_, context);
  }
  RECT text{};
  ::SendMessageW(memo_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
  const int height = metrics.tmHeight > 0 ? metrics.tmHeight : 13;
  const int first = static_cast<int>(::SendMessageW(memo_, EM_GETFIRSTVISIBLELINE, 0, 0));
  const int line = first + (point->y - text.top) / height;
  const int count = static_cast<int>(::SendMessageW(memo_, EM_GETLINECOUNT, 0, 0));
  return static_cast<size_t>(std::max(0, std::min(line, count - 1)));
}

HMENU TForm1::MakeMemoMenu() const {
  DWORD start = 0;
  DWORD end = 0;
  ::SendMessageW(memo_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenuW(menu, MF_STRING | (start == end ? MF_GRAYED : 0), kMenuCopy,
                Wide(StandardActionText("edit-copy")).c_str());
  ::AppendMenuW(menu, MF_STRING, kMenuSelectAll, Wide(StandardActionText("select-all")).c_str());
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, kMenuCopyLine, Wide(app_text::kCopyMemoLine).c_str());
  ::AppendMenuW(menu, MF_STRING, kMenuCopyAll, Wide(app_text::kCopyMemo).c_str());
  return menu;
}

void TForm1::MemoMenuCommand(UINT command, size_t line) {
  switch (command) {
    case kMenuCopy:
      ::SendMessageW(memo_, WM_COPY, 0, 0);
      break;
    case kMenuSelectAll:
      ::SendMessageW(memo_, EM_SETSEL, 0, -1);
      break;
    case kMenuCopyLine:
      CopyMemoLine(line);
      break;
    case kMenuCopyAll:
      CopyMemo();
      break;
    default:
      break;
  }
}

void TForm1::CopyMemoLine(size_t line) {
  ShowMemoLines();
  const std::vector<std::string>& lines = app_.Window().MemoLines();
  if (line < lines.size()) CopyToClipboard(Handle(), lines[line]);
}

void TForm1::CopyMemo() { CopyToClipboard(Handle(), app_.Window().MemoText("\r\n")); }

// The application's standard error report: the error's text in a message box.
template <typename Handler>
void TForm1::Guarded(Handler handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    app_.Window().Ui().ShowMessage(e.what());
  }
}

void TForm1::FormCreate(const std::vector<std::string>& args) {
  Guarded([&] { app_.Driver().FormCreate(args); });
}

void TForm1::Button1Click() {
  Guarded([&] { app_.Driver().Button1Click(); });
}

void TForm1::Button2Click() {
  Guarded([&] { app_.Window().ListVersion(executable_path_); });
}

void TForm1::Timer1Timer() {
  Guarded([&] { app_.Window().Timer1Timer(); });
}

void TForm1::Command(int id, int code, HWND control) {
  if (id == kButton1 && code == BN_CLICKED) {
    Button1Click();
  } else if (id == kButton2 && code == BN_CLICKED) {
    Button2Click();
  } else if (id == kCBExport && (code == CBN_EDITCHANGE || code == CBN_SELCHANGE)) {
    if (setting_text_) return;
    std::string text = TextOf(cb_export_);
    // A choice from the list is not in the edit part yet.
    const LRESULT chosen = ::SendMessageW(cb_export_, CB_GETCURSEL, 0, 0);
    if (code == CBN_SELCHANGE && chosen != CB_ERR) {
      const LRESULT length = ::SendMessageW(cb_export_, CB_GETLBTEXTLEN, chosen, 0);
      std::wstring item(static_cast<size_t>(length) + 1, L'\0');
      ::SendMessageW(cb_export_, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(item.data()));
      item.resize(static_cast<size_t>(length));
      text = Narrow(item);
    }
    app_.Window().SetText(WindowField::kCBExport, text);
  } else if (id >= kFirstEdit && id < kFirstEdit + static_cast<int>(WindowField::kCount) &&
             code == EN_CHANGE && !setting_text_) {
    // What the user types is what the FTP sessions use.
    app_.Window().SetText(static_cast<WindowField>(id - kFirstEdit), TextOf(control));
  }
}

LRESULT TForm1::OnMessage(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      Command(LOWORD(w), HIWORD(w), reinterpret_cast<HWND>(l));
      return 0;
    case WM_TIMER:
      if (w == kTimer1) {
        Timer1Timer();
      } else if (w == kProgressTimer) {
        ShowProgress();
      }
      return 0;
    case WM_CTLCOLORSTATIC:
      // The read-only memo keeps the colours of a text field.
      if (reinterpret_cast<HWND>(l) == memo_) {
        ::SetBkColor(reinterpret_cast<HDC>(w), ::GetSysColor(COLOR_WINDOW));
        ::SetTextColor(reinterpret_cast<HDC>(w), ::GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    case WM_CLOSE:
      // As a click on the close box: the window goes and the message loop ends.
      ::ShowWindow(Handle(), SW_HIDE);
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(Handle(), message, w, l);
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    form->window_.reset(window);
  }
  auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form || form->Handle() != window) return ::DefWindowProcW(window, message, w, l);
  if (message == WM_NCDESTROY) {
    // The window is gone (a creation the system refused ends here too).
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    (void)form->window_.release();
    return ::DefWindowProcW(window, message, w, l);
  }
  return form->OnMessage(message, w, l);
}

LRESULT CALLBACK TForm1::MemoProc(HWND memo, UINT message, WPARAM w, LPARAM l, UINT_PTR /*id*/,
                                  DWORD_PTR data) {
  if (message != WM_CONTEXTMENU) return ::DefSubclassProc(memo, message, w, l);
  auto* form = reinterpret_cast<TForm1*>(data);
  POINT at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  const bool from_keyboard = at.x == -1 && at.y == -1;
  POINT in_memo = at;
  if (from_keyboard) {
    ::GetCaretPos(&in_memo);
    at = in_memo;
    ::ClientToScreen(memo, &at);
  } else {
    ::ScreenToClient(memo, &in_memo);
  }
  const size_t line = form->MemoLineAt(from_keyboard ? nullptr : &in_memo);
  const UniqueMenu menu(form->MakeMemoMenu());
  const UINT command = static_cast<UINT>(
      ::TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, memo, nullptr));
  form->MemoMenuCommand(command, line);
  return 0;
}

}  // namespace kalvex::win32
