#include "stop_request.h"

#include <atomic>
#include <csignal>

namespace render {

namespace {

std::atomic<bool> g_stop{false};

extern "C" void onStopSignal(int) { g_stop.store(true, std::memory_order_relaxed); }

}  // namespace

void catchStopSignals() {
  for (int sig : {SIGTERM, SIGINT}) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
    struct sigaction mine {};
    mine.sa_handler = onStopSignal;
    sigemptyset(&mine.sa_mask);
    sigaction(sig, &mine, nullptr);
  }
}

bool stopRequested() { return g_stop.load(std::memory_order_relaxed); }

}  // namespace render
