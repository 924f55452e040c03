// The `surgery` program's output: the drawing module loaded on demand
// (drawing_module.cpp). Nothing of SDL is loaded before a run needs it.
#pragma once

#include "output.h"

OutputFactory drawingModule();
