#include "app/win32/win32_front_end.h"

#include <cstdio>

#include "app/run_reporter.h"
#include "app/win32/form1.h"
#include "app/win32/progress_form.h"
#include "platform/win_io.h"

namespace kalvex::win32 {

Win32FrontEnd::Win32FrontEnd(Application& app) : app_(app), form_(std::make_unique<TForm1>(app)) {
  app_.Window().SetFrontEnd(this);
  reporter_ = std::make_unique<RunReporter>(app_, "", stderr);
}

Win32FrontEnd::~Win32FrontEnd() {
  reporter_.reset();
  form_.reset();
  // The model may outlive this front end: leave it one that shows nothing.
  static NullFrontEnd detached;
  app_.Window().SetFrontEnd(&detached);
}

void Win32FrontEnd::Start(const std::vector<std::string>& portal_args) {
  form_->FormCreate(portal_args);
  form_created_ = true;
  form_->Show();
}

void Win32FrontEnd::SetReportPath(const std::string& path) {
  reporter_.reset();
  reporter_ = std::make_unique<RunReporter>(app_, path, stderr);
}

int Win32FrontEnd::Run(const std::vector<std::string>& portal_args) {
  Start(portal_args);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
  return reporter_->Ran() ? reporter_->ExitCode() : kExitOk;
}

void Win32FrontEnd::Dispatch(MSG& message) {
  // Tab and the arrows move between the window's controls.
  if (::IsDialogMessageW(form_->Handle(), &message)) return;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

void Win32FrontEnd::ProcessPendingEvents() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The window was closed during a run: the main loop ends once the run returns.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Dispatch(message);
  }
}

void Win32FrontEnd::ShowMessage(const std::string& text) {
  HWND owner = ::IsWindowVisible(form_->Handle()) ? form_->Handle() : nullptr;
  ::MessageBoxW(owner, platform::Wide(EscapeControlsKeepingLines(text)).c_str(), L"Kalvex",
                MB_OK | MB_ICONERROR);
}

void Win32FrontEnd::RequestClose() { ::PostMessageW(form_->Handle(), WM_CLOSE, 0, 0); }

std::unique_ptr<ProgressDialog> Win32FrontEnd::OpenProgressDialog(const std::string& caption) {
  auto dialog = std::make_unique<TProgressForm>(caption.empty() ? "Kalvex" : caption,
                                                form_created_ ? form_->Handle() : nullptr);
  ::ShowWindow(dialog->Handle(), SW_SHOWNOACTIVATE);
  return dialog;
}

}  // namespace kalvex::win32
