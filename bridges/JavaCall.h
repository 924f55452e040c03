// The bridges' one way into Java: look a static method up, call it, give back
// its result. A method that cannot be found is skipped silently (the result is
// void), so a command does nothing and a query reads as its failure value.
#pragma once

#include <string>
#include <vector>

#include "eng/java.h"

namespace bridge {

eng::JavaValue callStatic(const char* className, const char* method, const char* signature,
                          const std::vector<eng::JavaValue>& args = {});
// The string result of a call, "" for anything else.
std::string callForString(const char* className, const char* method, const char* signature,
                          const std::vector<eng::JavaValue>& args = {});

}  // namespace bridge
