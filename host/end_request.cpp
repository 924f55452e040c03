#include "end_request.h"

#include <csignal>
#include <initializer_list>

namespace {

// Written by the handler alone; read by the frame loop.
volatile std::sig_atomic_t g_request = 0;

extern "C" void onEndRequest(int signal) {
  if (g_request == 0) g_request = signal;
}

}  // namespace

void catchEndRequests() {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    struct sigaction mine {};
    mine.sa_handler = onEndRequest;
    sigemptyset(&mine.sa_mask);
    // A read or a sleep it cuts short goes on.
    mine.sa_flags = SA_RESTART;
    sigaction(sig, &mine, nullptr);
  }
}

int endRequest() { return g_request; }

const char* endRequestName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}
