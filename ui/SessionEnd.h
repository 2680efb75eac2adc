#pragma once
// The end of the session: when the desktop session ends (the session
// manager's request to save) or the program is asked to stop (SIGTERM, as a
// logout or a service manager sends it), every top-level window receives
// WM_ENDSESSION with wParam 1 on its own thread. The main window answers it
// by leaving without questions. When no window is there to hear it, the GUI
// loop ends (WM_QUIT 0). A second SIGTERM ends the program at once.

namespace gui {

// On the GUI thread, once, after initializeGui (the Application does this).
void watchSessionEnd();
// Posts WM_ENDSESSION(1) to every top-level window; the number reached.
int broadcastEndSession();

}  // namespace gui
