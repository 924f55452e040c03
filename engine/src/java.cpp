// The Java bridge and the stand-in for the Java side. The game reaches the
// activity and the advertising SDK only through static-method lookups and calls;
// here a table of handlers answers them and every call is recorded, so that tests
// and the host can see exactly what the game asked of Java and when. The SDK calls
// back on threads of its own, so the stand-in is safe to use from any thread.
#include "eng/java.h"

#include <cstdio>
#include <thread>

#include "eng/director.h"
#include "eng/log.h"
#include "eng/trace.h"

namespace eng {
namespace {

// The engine runs on the thread that starts the program; static initialisation
// runs there too, before main.
const std::thread::id kEngineThread = std::this_thread::get_id();

bool onEngineThread() { return std::this_thread::get_id() == kEngineThread; }

std::string describe(const JavaValue& v) {
  struct {
    std::string operator()(std::monostate) const { return "void"; }
    std::string operator()(int i) const { return std::to_string(i); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(float f) const {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", double(f));
      return buf;
    }
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
  } visitor;
  return std::visit(visitor, v);
}

std::string describe(const JavaCall& c) {
  std::string text = c.className + "." + c.methodName + c.signature + "(";
  for (size_t i = 0; i < c.args.size(); ++i) {
    if (i) text += ", ";
    text += describe(c.args[i]);
  }
  text += ")";
  if (!std::holds_alternative<std::monostate>(c.result)) text += " -> " + describe(c.result);
  return text;
}

}  // namespace

// ---------------------------------------------------------------- bridge

bool JavaBridge::getStaticMethodInfo(JavaMethodInfo& info, const std::string& className,
                                     const std::string& methodName, const std::string& signature) {
  info.className = className;
  info.methodName = methodName;
  info.signature = signature;
  info.valid = JavaStandIn::getInstance()->hasHandler(className, methodName, signature);
  if (!info.valid)
    logLine(LogLevel::Warn, "jni",
            "no static method " + className + "." + methodName + signature);
  return info.valid;
}

JavaValue JavaBridge::callStatic(const JavaMethodInfo& info, const std::vector<JavaValue>& args) {
  if (!info.valid) return {};
  return JavaStandIn::getInstance()->invoke(info, args);
}

JavaValue JavaBridge::call(const std::string& className, const std::string& methodName,
                           const std::string& signature, const std::vector<JavaValue>& args) {
  JavaMethodInfo info;
  if (!getStaticMethodInfo(info, className, methodName, signature)) return {};
  return callStatic(info, args);
}

std::string JavaBridge::toString(const JavaValue& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

// ---------------------------------------------------------------- stand-in

JavaStandIn* JavaStandIn::getInstance() {
  static JavaStandIn instance;
  return &instance;
}

void JavaStandIn::setHandler(const std::string& className, const std::string& methodName,
                             const std::string& signature, Handler h) {
  std::lock_guard lock(mutex_);
  for (auto& e : handlers_) {
    if (e.className == className && e.methodName == methodName && e.signature == signature) {
      e.handler = std::move(h);
      return;
    }
  }
  handlers_.push_back({className, methodName, signature, std::move(h)});
}

void JavaStandIn::removeHandler(const std::string& className, const std::string& methodName,
                                const std::string& signature) {
  std::lock_guard lock(mutex_);
  std::erase_if(handlers_, [&](const Entry& e) {
    return e.className == className && e.methodName == methodName && e.signature == signature;
  });
}

void JavaStandIn::clear() {
  std::lock_guard lock(mutex_);
  handlers_.clear();
  calls_.clear();
  recording_ = true;
  observer_ = nullptr;
}

bool JavaStandIn::hasHandler(const std::string& className, const std::string& methodName,
                             const std::string& signature) const {
  std::lock_guard lock(mutex_);
  for (const auto& e : handlers_)
    if (e.className == className && e.methodName == methodName && e.signature == signature)
      return true;
  return false;
}

std::vector<JavaCall> JavaStandIn::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void JavaStandIn::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

void JavaStandIn::setRecording(bool record) {
  std::lock_guard lock(mutex_);
  recording_ = record;
  if (!record) calls_.clear();
}

void JavaStandIn::setObserver(std::function<void(const JavaCall&)> obs) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(obs);
}

void JavaStandIn::sendCallback(const std::function<void()>& fn, bool fromOtherThread) {
  if (!fn) return;
  if (!fromOtherThread) {
    fn();
    return;
  }
  std::thread t(fn);
  t.join();
}

JavaValue JavaStandIn::invoke(const JavaMethodInfo& info, const std::vector<JavaValue>& args) {
  JavaCall call;
  call.className = info.className;
  call.methodName = info.methodName;
  call.signature = info.signature;
  call.args = args;
  // The director's clock belongs to the engine thread; a call from elsewhere has
  // no game time of its own.
  const bool engineThread = onEngineThread();
  call.gameTime = engineThread ? Director::getInstance()->getTotalTime() : -1.0;

  Handler handler;
  {
    std::lock_guard lock(mutex_);
    for (const auto& e : handlers_) {
      if (e.className == info.className && e.methodName == info.methodName &&
          e.signature == info.signature) {
        handler = e.handler;
        break;
      }
    }
  }
  // Outside the lock: a handler may itself use the stand-in (answer from recorded
  // calls, replace a handler) or block on another thread that does.
  if (handler) call.result = handler(args);

  std::function<void(const JavaCall&)> observer;
  {
    std::lock_guard lock(mutex_);
    if (recording_) calls_.push_back(call);
    observer = observer_;
  }
  if (observer) observer(call);

  std::string text = describe(call);
  if (engineThread) {
    trace("java", text);
  } else {
    // The trace belongs to the engine thread as well; it gets the line at its next
    // frame.
    Director::getInstance()->postToEngineThread([text] { trace("java", text); });
  }
  return call.result;
}

}  // namespace eng
