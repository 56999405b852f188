/*
 * Forks a child, runs the given function there and gathers its output and ending in the parent.
 * Output is drained before waitpid: waiting first could hang both sides once the child filled a
 * pipe. If a pipe or the fork fails, the result keeps its defaults, with neither an exit nor a
 * signal recorded.
 */
#include "support/child_process.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tallycal::testing {

ChildResult RunDetached(const std::function<int()>& body) {
  ChildResult result;
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;
  // Empties the stdio buffers before the fork; otherwise the child would inherit pending text and
  // its own flush would write it again.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    setsid();
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(out_pipe[0]);
    close(err_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    int code = body();
    std::fflush(nullptr);
    _exit(code);
  }
  // While the parent held a write end, read would never report end of file and the loop would not
  // finish.
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Read both pipes until both close, so a chatty child cannot block on either.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_fds = 2;
  while (open_fds > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe can still be read alone.
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  SetEnding(result, status);
  return result;
}

void SetEnding(ChildResult& result, int wait_status) {
  if (WIFEXITED(wait_status)) {
    result.exited = true;
    result.exit_code = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    result.signal = WTERMSIG(wait_status);
  }
}

}  // namespace tallycal::testing
