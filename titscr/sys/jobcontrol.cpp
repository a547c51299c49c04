// Stopping for the shell and coming back.
#include "jobcontrol.h"

#include <signal.h>
#include <unistd.h>

#include "handlers.h"

namespace titscr {

bool InForeground(int fd) {
  return tcgetpgrp(fd) == getpgrp();
}

void StopForShell(bool whole_job, const std::function<void()>& give_back) {
  // Under a wrapper (`time`, a script without exec) the wrapper stops at once and the shell takes
  // the terminal back while we are still giving it back. Touching the modes of a terminal we no
  // longer own would stop us by SIGTTOU, and the stop below would then come after `fg` and stop
  // us again; held back, the modes are put back and we stop once.
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigaddset(&ttou, SIGTTIN);
  sigprocmask(SIG_BLOCK, &ttou, &before);
  SignalHandlers::TakeContinued();
  give_back();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  struct sigaction ours {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  // Stops here until the shell continues us; not when it has done so already.
  if (!SignalHandlers::TakeContinued()) {
    if (whole_job) {
      kill(0, SIGTSTP);
    } else {
      raise(SIGTSTP);
    }
  }
  sigaction(SIGTSTP, &ours, nullptr);
  SignalHandlers::TakeContinued();
}

void SignalRestOfJob(int sig) {
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(sig, &ignore, &before);
  kill(0, sig);
  sigaction(sig, &before, nullptr);
}

}  // namespace titscr
