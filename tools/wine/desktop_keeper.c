/* Holds a Wine session's desktop open for as long as the session runs.

   Wine starts the desktop process (explorer.exe /desktop) on demand, from
   the first program that needs a window, and that process inherits the
   program's standard streams. It quits about a second after the desktop's
   last user has gone, and the next program that needs a window starts it
   again. Under CTest the new desktop then holds one test's output pipe for
   as long as any other test uses the desktop, and CTest waits for that pipe:
   a test of 20 s took 150. Started by tools/wine/session.sh with its streams
   on /dev/null, this program makes the desktop first and stays its user until
   the session's wine server ends it. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show) {
  (void)instance;
  (void)previous;
  (void)command;
  (void)show;
  GetDesktopWindow();
  for (;;) Sleep(INFINITE);
}
