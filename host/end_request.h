// A request from outside to end the run: SIGTERM (kill, a desktop's logout),
// SIGINT (Ctrl-C) and SIGHUP (the terminal or the session going away). Their
// default is to end the process where it stands, before the settings store's
// last flush; caught, each is a flag the runner looks at after every frame, and
// the run ends as a window's close ends it.
#pragma once

// Catches SIGTERM, SIGINT and SIGHUP from now on, those the program was started
// ignoring (nohup) left ignored. For the program's main, before the first frame.
void catchEndRequests();

// The signal that asked the run to end, or 0 while none has.
int endRequest();

// The signal's name ("SIGTERM"), for the trace.
const char* endRequestName(int signal);
