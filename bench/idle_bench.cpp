// What a program costs while it polls KeyPressed and nothing is typed: the probe idles in a
// pseudo-terminal for a few seconds, and its share of one core and its peak memory are printed.
//
//   idle_bench PROBE [MILLISECONDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>

#include "pty_session.h"

namespace {

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Nanoseconds the process has run on a CPU so far, from the scheduler; empty when unknown.
std::optional<double> RunSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long ns = 0;
  if (!(in >> ns)) return std::nullopt;
  return static_cast<double>(ns) / 1e9;
}

// Runs the probe idling for `idle_ms`, prints the table; returns the exit code of the bench.
int Measure(const std::string& probe, int idle_ms) {
  using Clock = std::chrono::steady_clock;
  e2e::Launch l;
  l.program = probe;
  l.env = {{"TITSCR_PROBE_IDLE", std::to_string(idle_ms)}};
  const auto started = Clock::now();
  e2e::PtySession s(l);
  const auto limit = e2e::Ms(idle_ms + 10000);
  if (auto r = s.WaitForText("Bottom row before the scroll.", limit); !r) {
    std::fprintf(stderr, "the probe did not draw its screen: %s\n", r.message());
    return 1;
  }
  while (s.Pump(e2e::Ms(100)) > 0) {
  }  // the rest of the first picture
  // Output is counted over most of the idle time, stopping well before the probe goes on.
  const std::size_t drawn = s.BytesWritten();
  const auto watch_from = Clock::now();
  const auto run_from = RunSeconds(s.pid());
  const auto watch_until = watch_from + e2e::Ms(idle_ms * 3 / 4);
  while (Clock::now() < watch_until) s.Pump(e2e::Ms(20));
  const std::size_t idle_bytes = s.BytesWritten() - drawn;
  const auto run_to = RunSeconds(s.pid());
  const double watched = std::chrono::duration<double>(Clock::now() - watch_from).count();
  if (auto r = s.WaitForText("Keys:", limit); !r) {
    std::fprintf(stderr, "the probe did not finish idling: %s\n", r.message());
    return 1;
  }
  s.Send(e2e::key::Esc);
  const auto end = s.WaitExit(e2e::Ms(5000));
  const double wall = std::chrono::duration<double>(Clock::now() - started).count();
  if (!end || !end->exited || end->code != 0) {
    std::fprintf(stderr, "the probe did not end cleanly: %s\n",
                 end ? e2e::Describe(*end).c_str() : "still running");
    return 1;
  }
  const double cpu = Seconds(end->usage.ru_utime) + Seconds(end->usage.ru_stime);
  std::printf("Idle polling of KeyPressed (probe, %d ms idle, start and end included)\n", idle_ms);
  std::printf("  %-28s %10.3f s\n", "wall time", wall);
  std::printf("  %-28s %10.3f s\n", "CPU time (user + system)", cpu);
  std::printf("  %-28s %10.2f %%   (target: under 1 %%)\n", "share of one core", 100 * cpu / wall);
  if (run_from && run_to) {
    std::printf("  %-28s %10.2f %%   (%.1f s of idling alone)\n", "share of one core, idle",
                100 * (*run_to - *run_from) / watched, watched);
  }
  std::printf("  %-28s %10ld KiB\n", "peak resident memory", end->usage.ru_maxrss);
  std::printf("  %-28s %10zu\n", "bytes written while idle", idle_bytes);
  std::printf("  %-28s %10zu\n", "bytes written in all", s.BytesWritten());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROBE [MILLISECONDS]\n", argv[0]);
    return 2;
  }
  try {
    return Measure(argv[1], argc > 2 ? std::atoi(argv[2]) : 3000);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "idle_bench: %s\n", e.what());
    return 1;
  }
}
