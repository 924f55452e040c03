// The `surgery` program's output on the render library: snapshots always, a
// window with --window, sound with --sound (or --window).
#pragma once

#include "output.h"

OutputFactory sdlOutput();
