// The window's figures. Key to pixels: keys made up as SDL events by a second thread while the
// window (SDL's offscreen driver) waits for them, each answered by a new frame with every cell
// changed, timed from the key to the frame in the window's buffer. The real programs with
// --window: the first frame after the start (offscreen, frames saved as files as SDL writes
// them), and waiting (the title, the number prompt, the dice, blathermill's menu and sentence
// pause, the screen saver) as the share of one core and peak memory, with keys typed under Xvfb
// where it is there.
//
// Usage: window_bench GOBRIKBOARD BLATHERMILL BOARD [--keys=N] [--seconds=S]
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "sdl_window.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr double kFrameMs = 1000.0 / 60;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Key to pixels in this process: returns the latencies in milliseconds.
std::vector<double> KeyToPixels(int keys) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  titscr::SdlWindow window("bench");
  if (const titscr::Outcome opened = window.OpenScaled(1); !opened) {
    std::fprintf(stderr, "window_bench: %s\n", opened.why().c_str());
    std::exit(1);
  }
  titscr::Screen screen;
  window.Present(screen);
  std::atomic<int64_t> sent_ns{0};
  std::atomic<int> answered{0};
  std::thread feeder([&] {
    for (int i = 0; i < keys; ++i) {
      std::this_thread::sleep_for(20ms);
      // One key at a time: a key the window is slow to take shows as its latency, not as two
      // keys taken in one wait.
      while (answered.load() < i) std::this_thread::sleep_for(1ms);
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.windowID = window.Id();
      e.key.keysym.sym = SDLK_UP;
      sent_ns = Clock::now().time_since_epoch().count();
      SDL_PushEvent(&e);
    }
  });
  std::vector<double> out;
  std::deque<char> queue;
  while (static_cast<int>(out.size()) < keys) {
    window.Wait(2000, screen, queue);
    if (queue.empty()) {
      std::fprintf(stderr, "window_bench: key %zu did not reach the window within 2 s\n",
                   out.size() + 1);
      std::exit(1);
    }
    queue.clear();
    // A frame with every cell new: the most the window can be asked to draw for one key.
    const auto n = static_cast<int>(out.size());
    screen.MoveTo(1, 1);
    for (int c = 0; c < titscr::Screen::kCols * 25 - 1; ++c) {
      screen.SetAttr(static_cast<uint8_t>(1 + (c + n) % 15));
      screen.PutGlyph(static_cast<uint8_t>(33 + (c + n) % 200));
    }
    window.Present(screen);
    const auto now = Clock::now().time_since_epoch().count();
    out.push_back(static_cast<double>(now - sent_ns.load()) / 1e6);
    answered = static_cast<int>(out.size());
  }
  feeder.join();
  // The last frame is in the window's pixels: its first cell's glyph is drawn in its colour.
  int w = 0, h = 0;
  const std::vector<uint32_t> px = window.Pixels(w, h);
  const uint32_t fg = titscr::kOpaque | titscr::kPcPalette[screen.at(1, 1).attr & 15];
  bool drawn = false;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 9; ++x) drawn = drawn || px[static_cast<std::size_t>(y * w + x)] == fg;
  if (!drawn) {
    std::fprintf(stderr, "window_bench: the last frame is not in the window\n");
    std::exit(1);
  }
  window.Close(nullptr);
  unsetenv("SDL_VIDEODRIVER");
  return out;
}

pid_t Spawn(const std::vector<std::string>& argv, const fs::path& dir,
            const std::vector<std::string>& env) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(strdup(e.c_str())));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

void End(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Processor time of a process so far, in seconds: every thread's, SDL's and the one that wakes
// the wait included (the process's own schedstat counts its first thread alone).
double CpuSeconds(pid_t pid) {
  double ns = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    double t = 0;
    if (in >> t) ns += t;
  }
  return ns / 1e9;
}

// Peak resident memory of a process in MB.
double PeakMb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
  return 0;
}

// How long until SDL's offscreen driver has written `n` frames of a start of `exe --window`.
double FirstFrameMs(const std::string& exe, const fs::path& dir, int n) {
  for (const auto& f : fs::directory_iterator(dir))
    if (f.path().extension() == ".bmp") fs::remove(f.path());
  const auto t0 = Clock::now();
  const pid_t pid =
      Spawn({exe, "--window"}, dir,
            {"SDL_VIDEODRIVER=offscreen", "SDL_VIDEO_OFFSCREEN_SAVE_FRAMES=1", "TITSCR_SEED=1"});
  double ms = -1;
  while (Ms(Clock::now() - t0) < 5000) {
    char name[64];
    std::snprintf(name, sizeof name, "SDL_window1-%08d.bmp", n + 1);
    struct stat st {};
    // The frame after it being there means this one was written whole.
    if (stat((dir / name).c_str(), &st) == 0) {
      ms = Ms(Clock::now() - t0);
      break;
    }
    std::snprintf(name, sizeof name, "SDL_window1-%08d.bmp", n);
    if (stat((dir / name).c_str(), &st) == 0 && st.st_size > 1000000) {
      ms = Ms(Clock::now() - t0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  End(pid);
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs `cmd` with DISPLAY set; true when it succeeded.
bool X(const std::string& display, const std::string& cmd) {
  return std::system(("DISPLAY=" + display + " " + cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// A program's share of one core over `seconds` of a wait it is in.
double Share(pid_t pid, double seconds) {
  const double c0 = CpuSeconds(pid);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return 100 * (CpuSeconds(pid) - c0) / (Ms(Clock::now() - t0) / 1000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: window_bench GOBRIKBOARD BLATHERMILL BOARD [--keys=N] "
                 "[--seconds=S]\n");
    return 2;
  }
  const std::string game = fs::absolute(argv[1]), mill = fs::absolute(argv[2]);
  int keys = 300;
  double seconds = 5;
  for (int i = 4; i < argc; ++i) {
    if (std::strncmp(argv[i], "--keys=", 7) == 0) keys = std::atoi(argv[i] + 7);
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atof(argv[i] + 10);
  }
  const fs::path dir = fs::temp_directory_path() / ("window-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::copy_file(argv[3], dir / "board.dat", fs::copy_options::overwrite_existing);

  const std::vector<double> lat = KeyToPixels(keys);
  const double worst = *std::max_element(lat.begin(), lat.end());
  std::printf("window (offscreen driver), %d keys, every cell redrawn for each:\n", keys);
  std::printf("  %-40s %8.2f ms  (%.2f frames; target: within 1)\n", "key to pixels, median",
              Median(lat), Median(lat) / kFrameMs);
  std::printf("  %-40s %8.2f ms  (%.2f frames; target: at most 2)\n", "key to pixels, worst", worst,
              worst / kFrameMs);

  std::vector<double> window_up, first;
  for (int i = 0; i < 5; ++i) {
    window_up.push_back(FirstFrameMs(game, dir, 1));
    first.push_back(FirstFrameMs(game, dir, 2));
  }
  std::printf("gobrikboard --window (offscreen driver), median of 5 starts:\n");
  std::printf("  %-40s %8.1f ms\n", "start to the black window", Median(window_up));
  std::printf("  %-40s %8.1f ms  (target: within 150)\n", "start to the first frame (title)",
              Median(first));

  // Waiting, offscreen: the title screen, which redraws itself four times a second.
  {
    const pid_t pid = Spawn({game, "--window"}, dir, {"SDL_VIDEODRIVER=offscreen"});
    std::this_thread::sleep_for(500ms);
    const double share = Share(pid, seconds);
    std::printf("waiting, %.0f s each (target: at most 0.5 %% of a core, 64 MB):\n", seconds);
    std::printf("  %-40s %8.3f %%  peak %5.1f MB\n", "gobrikboard title (offscreen)", share,
                PeakMb(pid));
    End(pid);
  }

  // Under Xvfb, with keys typed into the window: a prompt, the dice, blathermill's waits.
  int fds[2];
  if (pipe(fds) != 0) return 1;
  const pid_t xvfb = fork();
  if (xvfb == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    std::printf("  (no Xvfb: the waits with keys are left out)\n");
  } else {
    const std::string display = ":" + number;
    struct Step {
      const char* what;
      std::string keys;     // typed before the wait, X key names
      int settle_ms = 500;  // from the keys to the wait
    };
    const auto measure = [&](const std::string& exe, const char* name,
                             const std::vector<Step>& steps) {
      const pid_t pid = Spawn({exe, "--window"}, dir, {"DISPLAY=" + display, "TITSCR_SEED=1"});
      X(display,
        std::string("xdotool search --sync --onlyvisible --name ") + name + " windowfocus --sync");
      double peak = 0;
      for (const Step& s : steps) {
        if (!s.keys.empty()) X(display, "xdotool key --delay 30 " + s.keys);
        std::this_thread::sleep_for(std::chrono::milliseconds(s.settle_ms));
        const double share = Share(pid, seconds);
        peak = PeakMb(pid);
        std::printf("  %-40s %8.3f %%  peak %5.1f MB\n", s.what, share, peak);
      }
      End(pid);
    };
    measure(game, "gobrikboard",
            {{"gobrikboard title (Xvfb)", ""},
             {"gobrikboard number prompt", "k"},
             {"gobrikboard dice spinning", "2 Return A n n Return B o b Return"}});
    measure(mill, "blathermill",
            {{"blathermill menu prompt", "k"},
             {"blathermill sentence pause", "7 Return 1 0 0 0 Return N Return"}});
    // The saver's digits, once its opening (eleven half seconds) is over.
    measure(mill, "blathermill", {{"blathermill screen saver", "k 1 3 Return", 6500}});
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  fs::remove_all(dir);
  return 0;
}
