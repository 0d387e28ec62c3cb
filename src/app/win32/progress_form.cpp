#include "app/win32/progress_form.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/error.h"
#include "platform/win_io.h"

namespace kalvex::win32 {

namespace {

constexpr wchar_t kProgressClass[] = L"KalvexProgressForm";
constexpr int kBarMaximum = 65535;

}  // namespace

TProgressForm::TProgressForm(const std::string& caption, HWND main_window)
    : font_(MakeDesignFont()) {
  static const bool registered = [] {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    WNDCLASSEXW progress_class{};
    progress_class.cbSize = sizeof(progress_class);
    progress_class.lpfnWndProc = &TProgressForm::WindowProc;
    progress_class.hInstance = ::GetModuleHandleW(nullptr);
    progress_class.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    progress_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    progress_class.lpszClassName = kProgressClass;
    return ::RegisterClassExW(&progress_class) != 0;
  }();
  if (!registered) throw Error("Fenêtre de progression : classe de fenêtre non enregistrée");

  constexpr DWORD kStyle = WS_POPUP | WS_CAPTION;
  constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;
  RECT frame{0, 0, kClientWidth, kClientHeight};
  ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // Integer division rounds toward zero, as the placement rule wants.
  RECT around{};
  if (!main_window || !::GetWindowRect(main_window, &around))
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
  const int left = around.left + (around.right - around.left - width) / 2;
  const int top = around.top + (around.bottom - around.top - height) / 2;
  window_.reset(::CreateWindowExW(kExStyle, kProgressClass, platform::Wide(caption).c_str(), kStyle,
                                  left, top, width, height, main_window, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr));
  if (!window_) throw Error("Fenêtre de progression non créée");
  ::SetWindowLongPtrW(Handle(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  auto make = [this](const wchar_t* window_class, const wchar_t* text, DWORD style, int left,
                     int top, int width, int height, int id) {
    HWND control = ::CreateWindowExW(
        0, window_class, text, WS_CHILD | WS_VISIBLE | style, left, top, width, height, Handle(),
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (!control) throw Error("Fenêtre de progression : contrôle non créé");
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    return control;
  };
  label_ = make(WC_STATICW, L"wait ...", SS_NOPREFIX, (kClientWidth - 280) / 2, 15, 280, 17, 0);
  bar_ = make(PROGRESS_CLASSW, L"", 0, (kClientWidth - 280) / 2, 35, 280, 17, 0);
  cancel_ = make(WC_BUTTONW, L"&Cancel", BS_DEFPUSHBUTTON | WS_TABSTOP, (kClientWidth - 75) / 2, 60,
                 75, 25, IDCANCEL);
}

TProgressForm::~TProgressForm() {
  ::SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);
  window_.reset();
}

void TProgressForm::SetText(const std::string& text) {
  ::SetWindowTextW(label_, platform::Wide(text).c_str());
}

void TProgressForm::SetPosition(int position) {
  if (!full_scale_) {
    ::SendMessageW(bar_, PBM_SETRANGE32, 0, kBarMaximum);
    full_scale_ = true;
  }
  ::SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(std::clamp(position, 0, kBarMaximum)), 0);
}

LRESULT CALLBACK TProgressForm::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* form = reinterpret_cast<TProgressForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form && message == WM_COMMAND && LOWORD(w) == IDCANCEL && HIWORD(w) == BN_CLICKED) {
    // The archive library stops at its next callback.
    form->cancelled_ = true;
    ::ShowWindow(window, SW_HIDE);
    return 0;
  }
  if (message == WM_CLOSE) return 0;  // only Cancel ends the work
  return ::DefWindowProcW(window, message, w, l);
}

}  // namespace kalvex::win32
