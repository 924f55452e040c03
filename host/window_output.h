// The output on the render library: snapshots always, a window with --window,
// sound with --sound (or --window). Built into the drawing module that
// `surgery` loads on demand; programs that link the render library can take the
// factory directly.
#pragma once

#include <string>

#include "output.h"

OutputFactory sdlOutput();

// The module's entry, looked up by name: the output for `options`, or nullptr
// with `error` set. The caller owns the result.
using OpenOutputFn = Output* (*)(const Options* options, std::string* error);
inline constexpr const char* kOpenOutputSymbol = "surgery_open_output";
extern "C" Output* surgery_open_output(const Options* options, std::string* error);
