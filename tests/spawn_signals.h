// Spawn attributes for a program a test starts: the termination requests
// (SIGHUP, SIGINT, SIGTERM) get their default actions in the child, whatever
// this process was started with (a shell's background job ignores SIGINT), so
// that a test that sends one sees what a user's signal would do.
#pragma once

#include <signal.h>
#include <spawn.h>

struct DefaultTerminationSignals {
  posix_spawnattr_t attributes;
  DefaultTerminationSignals() {
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }
  ~DefaultTerminationSignals() { posix_spawnattr_destroy(&attributes); }
  DefaultTerminationSignals(const DefaultTerminationSignals&) = delete;
  DefaultTerminationSignals& operator=(const DefaultTerminationSignals&) = delete;
};
