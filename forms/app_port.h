// What the forms need of the application above them: the frame's client
// window (which holds the MDI client and the message line) and the MDI
// client, the parent of editor windows and MDI forms, of the program fs is
// the forms record of. Null before the frame exists, and in a program
// without one.
#pragma once

struct FormsState;
struct XfWindow;

XfWindow* app_frame_client(FormsState& fs);
XfWindow* app_mdi_client(FormsState& fs);
