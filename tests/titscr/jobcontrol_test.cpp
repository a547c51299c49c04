// Stopping for the shell without a terminal: a child process stops as the suspend key would stop
// it (alone, or its whole process group), with the terminal's stop signals held while it gives the
// terminal back and put back afterwards, and does not stop when it was continued meanwhile.
#include "jobcontrol.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "handlers.h"

namespace {

// Whether SIGTTOU and SIGTTIN are both held now.
bool StopSignalsHeld() {
  sigset_t now;
  sigprocmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, SIGTTOU) == 1 && sigismember(&now, SIGTTIN) == 1;
}

// The state letter of process `pid` (T: stopped), from /proc.
char StateOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// Runs StopForShell in a child of its own process group (so that the group is not orphaned and a
// stop is not discarded); the child exits 0 when the signals were held during `give_back` and not
// after. With `continue_early` the child continues itself while giving the terminal back.
pid_t StartChild(bool whole_job, bool continue_early, int report_fd) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setpgid(0, 0);
  // A second member of the group, which a stop of the whole job must stop too.
  const pid_t member = fork();
  if (member == 0) {
    pause();
    _exit(0);
  }
  (void)!write(report_fd, &member, sizeof member);
  titscr::SignalHandlers handlers;
  if (!handlers.Open()) _exit(2);
  handlers.Install();
  bool held = false;
  titscr::StopForShell(whole_job, [&] {
    held = StopSignalsHeld();
    if (continue_early) raise(SIGCONT);
  });
  const bool put_back = !StopSignalsHeld();
  kill(member, SIGKILL);
  _exit(held && put_back ? 0 : 3);
}

TEST(JobControl, StopsUntilContinuedWithTheStopSignalsHeldMeanwhile) {
  struct Case {
    const char* name;
    bool whole_job;
    bool continue_early;
  } const cases[] = {
      {"the process alone (SIGTSTP from outside)", false, false},
      {"the whole job (the suspend key)", true, false},
      {"continued while giving the terminal back: no stop", true, true},
  };
  for (const Case& c : cases) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t pid = StartChild(c.whole_job, c.continue_early, report[1]);
    ASSERT_GT(pid, 0);
    close(report[1]);
    pid_t member = 0;
    ASSERT_EQ(read(report[0], &member, sizeof member), static_cast<ssize_t>(sizeof member));
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid) << c.name;
    if (c.continue_early) {
      EXPECT_TRUE(WIFEXITED(status)) << c.name << ": it stopped";
    } else {
      ASSERT_TRUE(WIFSTOPPED(status)) << c.name;
      EXPECT_EQ(WSTOPSIG(status), SIGTSTP) << c.name;
      // The other member stops only with the whole job; give the kernel a moment to say so.
      char member_state = StateOf(member);
      for (int i = 0; i < 100 && c.whole_job && member_state != 'T'; ++i) {
        usleep(10'000);
        member_state = StateOf(member);
      }
      EXPECT_EQ(member_state == 'T', c.whole_job) << c.name << ": the group's other member";
      kill(-pid, SIGCONT);
      ASSERT_EQ(waitpid(pid, &status, 0), pid) << c.name;
    }
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.name << ": stop signals not held, or not put back";
  }
}

TEST(JobControl, InForegroundOnlyOnATerminalOfOurs) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(titscr::InForeground(fds[0])) << "a pipe has no foreground";
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
