// TForm1 on Windows: the status window made of the system's own controls (W calls, UTF-16
// at the calls, UTF-8 in the model). It renders the application's WindowModel at the
// design positions, sends the user's edits back into the model and runs the window's
// handlers; errors that end a handler are shown through the front end's message box and
// the window stays open.
//
// As the Qt window does: the progress labels and new memo lines are shown at most every
// DisplayPacer::kInterval and always end on the final texts; while the window is hidden
// (a command-line run) nothing is drawn; a memo line longer than kMemoLineLimit is shown
// shortened with its length, and the memo's context menu copies a line, or the whole
// memo, whole from the model. The memo does not wrap: each of its lines is one model
// line.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/application.h"
#include "runcontrol/display_pacer.h"

namespace kalvex::win32 {

struct WindowDestroyer {
  void operator()(HWND window) const { ::DestroyWindow(window); }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const { ::DeleteObject(object); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;

// The design font, MS Sans Serif at 8 points.
UniqueFont MakeDesignFont();

// Puts UTF-8 text on the clipboard as Unicode text, its line ends as CR LF.
void CopyToClipboard(HWND owner, const std::string& text);

class TForm1 : public WindowObserver {
 public:
  // Context menu entries of the memo.
  enum MenuCommand : UINT { kMenuCopy = 1, kMenuSelectAll, kMenuCopyLine, kMenuCopyAll };

  // Creates the window, hidden, over the application's model; its timer ticks from now.
  explicit TForm1(Application& app);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND Handle() const { return window_.get(); }
  // A control by its component name ("paramPassword", "Memo", "Button1", ...); nullptr
  // for an unknown name.
  HWND Control(const std::string& name) const;

  // The window's creation handler: the command-line run, before the window is shown.
  void FormCreate(const std::vector<std::string>& args);
  // Shows the window and what was held back while it was hidden.
  void Show();
  // "Démarrer": a manual run with the combo box's text.
  void Button1Click();
  // "Version": clears the memo and lists the version block of the executable.
  void Button2Click();
  // The 1000 ms timer's tick (auto-close).
  void Timer1Timer();
  // The file whose version block "Version" lists; the running executable unless set.
  void SetExecutablePath(std::string path) { executable_path_ = std::move(path); }

  // The memo's copies: the whole model line of memo line `line`, and every model line.
  void CopyMemoLine(size_t line);
  void CopyMemo();
  // The memo line a copy of one line takes: the selection's first line, else the line
  // at the point (memo client coordinates); the caret's line without a point.
  size_t MemoLineAt(const POINT* point) const;
  // The memo's context menu: "Copier", "Tout sélectionner", then the two copies.
  HMENU MakeMemoMenu() const;
  void MemoMenuCommand(UINT command, size_t line);

  // Shows now whatever the interval held back.
  void ShowProgress();

  // WindowObserver
  void TextChanged(WindowField field, const std::string& text) override;
  void MemoLineAdded(const std::string& line) override;
  void MemoCleared() override;
  void ControlsVisibilityChanged(bool visible) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK MemoProc(HWND memo, UINT message, WPARAM w, LPARAM l, UINT_PTR id,
                                   DWORD_PTR form);
  LRESULT OnMessage(UINT message, WPARAM w, LPARAM l);
  HWND Make(const wchar_t* window_class, const char* name, const char* text, DWORD style, int left,
            int top, int width, int height, int id = 0);
  void MakeEdit(WindowField field, const char* name, int left, int top, bool password);
  void Command(int id, int code, HWND control);
  template <typename Handler>
  void Guarded(Handler handler);
  void Render();
  void ShowProgressSoon();
  void ShowLabels();
  void ShowMemoLines();
  void SetControlText(HWND control, const std::string& text);
  bool Visible() const;

  Application& app_;
  std::string executable_path_;
  UniqueFont font_;
  UniqueWindow window_;
  std::vector<std::pair<std::string, HWND>> controls_;
  HWND edits_[static_cast<size_t>(WindowField::kCount)] = {};
  HWND group_box1_ = nullptr;
  HWND box_server_ = nullptr;
  HWND label1_ = nullptr;
  HWND label2_ = nullptr;
  HWND cb_export_ = nullptr;
  HWND button1_ = nullptr;
  HWND memo_ = nullptr;
  bool setting_text_ = false;  // the window, not the user, changes a control
  bool progress_timer_armed_ = false;
  DisplayPacer pacer_;
};

}  // namespace kalvex::win32
