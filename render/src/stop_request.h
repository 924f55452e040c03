// A termination request (SIGTERM, SIGINT) to a run with a window. SDL would
// turn it into a quit event, seen only when the frame being drawn is done,
// however long that takes; here it is a flag the drawing looks at between draw
// commands, so that a heavy frame is cut short and the run ends within it.
#pragma once

namespace render {

// Catches SIGTERM and SIGINT from now on, unless the program handles them itself
// already. Called before SDL's video starts, which then leaves them to us.
void catchStopSignals();

// True once a termination request has come.
bool stopRequested();

}  // namespace render
