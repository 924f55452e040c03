// The bridge to the Java side. Game code looks up a static method by class path,
// method name and JNI signature and calls it with ints and strings. Here the Java
// side is a stand-in: handlers keyed by (class, method, signature) that record
// every call and answer; a lookup with no handler fails as a real one does.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace eng {

// A Java value crossing the bridge: void, int, bool, float or string.
using JavaValue = std::variant<std::monostate, int, bool, float, std::string>;

struct JavaMethodInfo {
  std::string className;
  std::string methodName;
  std::string signature;
  // Set by a successful lookup.
  bool valid = false;
};

struct JavaCall {
  // The director's game time of a call made on the engine thread; -1 for a call
  // from any other thread (the game time is the engine thread's alone).
  double gameTime = 0;
  std::string className, methodName, signature;
  std::vector<JavaValue> args;
  JavaValue result;
};

class JavaBridge {
 public:
  // The engine's lookup: false (info.valid false) when nothing answers that method.
  static bool getStaticMethodInfo(JavaMethodInfo& info, const std::string& className,
                                  const std::string& methodName, const std::string& signature);
  static JavaValue callStatic(const JavaMethodInfo& info, const std::vector<JavaValue>& args = {});
  // Convenience: look up and call; a failed lookup logs and yields void.
  static JavaValue call(const std::string& className, const std::string& methodName,
                        const std::string& signature, const std::vector<JavaValue>& args = {});
  // A Java string result as bytes ("" for anything else).
  static std::string toString(const JavaValue& v);
};

// The Java side of this machine. Thread-safe.
class JavaStandIn {
 public:
  using Handler = std::function<JavaValue(const std::vector<JavaValue>& args)>;
  static JavaStandIn* getInstance();
  void setHandler(const std::string& className, const std::string& methodName,
                  const std::string& signature, Handler h);
  void removeHandler(const std::string& className, const std::string& methodName,
                     const std::string& signature);
  void clear();
  bool hasHandler(const std::string& className, const std::string& methodName,
                  const std::string& signature) const;
  // Every call so far, in order (none while not recording).
  std::vector<JavaCall> calls() const;
  void clearCalls();
  // Whether calls are kept for calls() (the default; clear() sets it again). A
  // long run that only observes them turns it off and keeps what it needs.
  void setRecording(bool record);
  // Called for each call after it is recorded (the host traces them).
  void setObserver(std::function<void(const JavaCall&)> obs);
  // Calls into native code as the SDK does: fn runs on the calling thread, or with
  // fromOtherThread on a thread of the Java side's own, joined before returning.
  void sendCallback(const std::function<void()>& fn, bool fromOtherThread = false);

  // Engine use.
  JavaValue invoke(const JavaMethodInfo& info, const std::vector<JavaValue>& args);

 private:
  mutable std::mutex mutex_;
  struct Entry {
    std::string className, methodName, signature;
    Handler handler;
  };
  std::vector<Entry> handlers_;
  std::vector<JavaCall> calls_;
  bool recording_ = true;
  std::function<void(const JavaCall&)> observer_;
};

}  // namespace eng
