/*
 * Finds a static Java method and calls it in one step; callForString only converts what callStatic
 * returns.
 */
#include "bridges/JavaCall.h"

namespace bridge {

eng::JavaValue callStatic(const char* className, const char* method, const char* signature,
                          const std::vector<eng::JavaValue>& args) {
  eng::JavaMethodInfo info;
  // Without this return, a failed lookup would go on to call through an unfilled info.
  if (!eng::JavaBridge::getStaticMethodInfo(info, className, method, signature)) return {};
  return eng::JavaBridge::callStatic(info, args);
}

std::string callForString(const char* className, const char* method, const char* signature,
                          const std::vector<eng::JavaValue>& args) {
  return eng::JavaBridge::toString(callStatic(className, method, signature, args));
}

}  // namespace bridge
