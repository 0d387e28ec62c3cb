// TProgressForm on Windows, the progress window of long archive work: "wait ..." and
// then the current file name, a bar, and a "&Cancel" button that records the cancel
// request and hides the window. A dialog-bordered window with a 300 x 100 client area
// that stays on top, centred over the main window when there is one, else in the
// screen's work area.
#pragma once

#include <windows.h>

#include <string>

#include "app/win32/form1.h"
#include "platform/front_end.h"

namespace kalvex::win32 {

class TProgressForm : public ProgressDialog {
 public:
  static constexpr int kClientWidth = 300;
  static constexpr int kClientHeight = 100;

  // main_window: the window to centre over, or nullptr. Created hidden.
  TProgressForm(const std::string& caption, HWND main_window);
  ~TProgressForm() override;
  TProgressForm(const TProgressForm&) = delete;
  TProgressForm& operator=(const TProgressForm&) = delete;

  HWND Handle() const { return window_.get(); }
  HWND Label() const { return label_; }
  HWND Bar() const { return bar_; }
  HWND CancelButton() const { return cancel_; }

  // ProgressDialog
  void SetText(const std::string& text) override;
  // Positions run from 0 to 65535; the first one sets the bar's maximum to 65535.
  void SetPosition(int position) override;
  bool CancelRequested() override { return cancelled_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);

  UniqueFont font_;
  UniqueWindow window_;
  HWND label_ = nullptr;
  HWND bar_ = nullptr;
  HWND cancel_ = nullptr;
  bool cancelled_ = false;
  bool full_scale_ = false;  // the bar runs to 65535
};

}  // namespace kalvex::win32
