/*
 * Turns termination signals into a flag the program polls, and passes each signal on to the
 * handler that was there before. The former action is saved before the new handler goes in,
 * because a signal may arrive at once.
 */
#include "stop_request.h"

#include <atomic>
#include <csignal>
#include <iterator>

namespace render {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<bool> g_stop{false};
// The program's own handlers, by the index of their signal in kSignals; set
// before ours is installed, read only by it.
struct sigaction g_before[std::size(kSignals)];

extern "C" void onStopSignal(int sig, siginfo_t* info, void* context) {
  g_stop.store(true, std::memory_order_relaxed);
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (kSignals[i] != sig) continue;
    const struct sigaction& b = g_before[i];
    // SIG_DFL and SIG_IGN are markers, not functions to call.
    if (b.sa_flags & SA_SIGINFO) b.sa_sigaction(sig, info, context);
    else if (b.sa_handler != SIG_DFL && b.sa_handler != SIG_IGN) b.sa_handler(sig);
  }
}

}  // namespace

void catchStopSignals() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction now {};
    if (sigaction(kSignals[i], nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    // Already installed by an earlier call: saving it as the former handler would make it call
    // itself without end.
    if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == onStopSignal) continue;
    g_before[i] = now;
    struct sigaction mine {};
    mine.sa_sigaction = onStopSignal;
    mine.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&mine.sa_mask);
    sigaction(kSignals[i], &mine, nullptr);
  }
}

bool stopRequested() { return g_stop.load(std::memory_order_relaxed); }

}  // namespace render
