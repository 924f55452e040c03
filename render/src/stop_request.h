// A termination request (SIGTERM, SIGINT, SIGHUP) to a run with a window. SDL
// would turn the first two into a quit event, seen only when the frame being
// drawn is done, however long that takes; here each is a flag the drawing
// looks at between draw commands, so that a heavy frame is cut short and the
// run ends within it.
#pragma once

namespace render {

// Catches SIGTERM, SIGINT and SIGHUP from now on, those ignored left ignored; a
// handler the program set for one is still called, after ours. Called before
// SDL's video starts, which then leaves them to us.
void catchStopSignals();

// True once a termination request has come.
bool stopRequested();

}  // namespace render
