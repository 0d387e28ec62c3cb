// Windows builds: the native status window when the session has a desktop to show it on.
//
// kalvex.exe is a console program, so that `kalvex --console` started from a console
// (cmd, PowerShell, a batch file of the back office) writes there and is waited for.
// Started from Explorer, the Task Scheduler or the back office without a console, the
// system gives it a console of its own: the window front end hides that console.
#include <windows.h>

#include "app/application.h"
#include "app/front_end_choice.h"
#include "app/win32/win32_front_end.h"

namespace kalvex {

namespace {

// A console that only this process uses is the one the system made for it.
void HideOwnConsole() {
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) != 1) return;
  if (HWND console = ::GetConsoleWindow()) ::ShowWindow(console, SW_HIDE);
}

}  // namespace

// A service session or a scheduled task run without the user logged on has no visible
// desktop: nobody could read the window, nor close a message box.
bool WindowAvailable() {
  USEROBJECTFLAGS flags{};
  HWINSTA station = ::GetProcessWindowStation();
  if (!station || !::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof(flags), nullptr))
    return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

int RunWindowFrontEnd(int /*argc*/, char** /*argv*/, const std::vector<std::string>& portal_args,
                      const std::string& report_path) {
  HideOwnConsole();
  Application app;
  win32::Win32FrontEnd front_end(app);
  front_end.SetReportPath(report_path);
  return front_end.Run(portal_args);
}

}  // namespace kalvex
