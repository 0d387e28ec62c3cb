// Windows builds: the native status window when the session has a desktop to show it on.
//
// kalvex.exe is a console program, so that `kalvex --console` started from a console
// (cmd, PowerShell, a batch file of the back office) writes there and is waited for.
// Started from Explorer, the Task Scheduler or the back office without a console, the
// system gives it a console of its own: the window front end hides that console.
#include <windows.h>

#include <cstdio>
#include <memory>

#include "app/application.h"
#include "app/console_front_end.h"
#include "app/front_end_choice.h"
#include "app/win32/win32_front_end.h"
#include "platform/error.h"
#include "platform/platform.h"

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
  Application app;
  std::unique_ptr<win32::Win32FrontEnd> front_end;
  try {
    front_end = std::make_unique<win32::Win32FrontEnd>(app);
  } catch (const Error&) {
    // The system made no window (no display under Wine, a locked-down session): the run
    // goes on in the console, as on a Linux session without a display.
    ConsoleFrontEnd console(stdout, stderr, platform::StandardErrorIsTerminal());
    console.SetReportPath(report_path);
    return console.Run(app, portal_args);
  }
  HideOwnConsole();
  front_end->SetReportPath(report_path);
  return front_end->Run(portal_args);
}

}  // namespace kalvex
