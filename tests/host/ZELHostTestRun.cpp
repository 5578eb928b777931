/*
 * Runs a program as a child process and gathers how it ended, its peak memory and what it wrote.
 * Launch prepares the words and variables, forks and executes, with the child's standard output
 * and error going to two temporary files whose streams stay open in the returned Child. While the
 * program runs, the waiting functions poll those files; Finish then reaps the process, reads both
 * files whole, closes them and resets the Child. Start is Launch followed at once by Finish.
 */
#include "ZELHostTestRun.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT: the process's environment, as POSIX gives it

namespace {

// The child writes through the same file offset, which stands after its last byte when it ends, so
// reading has to start with a rewind.
std::string ReadAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, got);
  }
  return text;
}

// This process's environment with `environment`'s variables set over it.
std::vector<std::string> ChildEnvironment(const ZELHostTestRun::Environment& environment) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool replaced = false;
    for (const auto& [name, value] : environment) {
      // The equals sign is compared too: setting HOME replaces "HOME=/root" but leaves
      // "HOMEPAGE=x" alone.
      replaced = replaced || std::strncmp(*entry, (name + "=").c_str(), name.size() + 1) == 0;
    }
    if (!replaced) {
      variables.emplace_back(*entry);
    }
  }
  for (const auto& [name, value] : environment) {
    variables.push_back(name + "=" + value);
  }
  return variables;
}

// The words as execve takes them, ending with a null.
std::vector<char*> WordPointers(std::vector<std::string>& words) {
  // The pointers lead into the strings of `words`, which must therefore outlive them and stay
  // unchanged.
  std::vector<char*> pointers;
  for (std::string& word : words) {
    pointers.push_back(word.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

} // namespace

ZELHostTestRun ZELHostTestRun::Start(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     const std::string& folder, const Environment& environment) {
  Child child = Launch(program, arguments, folder, environment);
  return Finish(child);
}

namespace {

// What the program wrote to `stream` so far.
std::string SoFar(std::FILE* stream) {
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  off_t at = 0;
  // A read at a given place leaves the offset shared with the running child where it is; moving it
  // would make the child's next write land elsewhere.
  while ((got = ::pread(::fileno(stream), buffer, sizeof buffer, at)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  return text;
}

bool WaitFor(std::FILE* stream, const std::string& text, int seconds) {
  // A look each 10 ms, so 2 seconds give 200 looks; with 0 seconds it gives false without looking.
  for (int tick = 0; tick < seconds * 100; ++tick) {
    if (SoFar(stream).find(text) != std::string::npos) {
      return true;
    }
    (void)::usleep(10000);
  }
  return false;
}

} // namespace

bool ZELHostTestRun::WaitForErr(const Child& child, const std::string& text, int seconds) {
  return WaitFor(child.Err, text, seconds);
}

bool ZELHostTestRun::WaitForOut(const Child& child, const std::string& text, int seconds) {
  return WaitFor(child.Out, text, seconds);
}

std::string ZELHostTestRun::OutSoFar(const Child& child) { return SoFar(child.Out); }

ZELHostTestRun ZELHostTestRun::Finish(Child& child) {
  ZELHostTestRun run;
  // Launch gives null streams when a temporary file could not be made, and a finished Child has
  // them too: the run then keeps its defaults, Status -1 among them.
  if (child.Out == nullptr || child.Err == nullptr) {
    return run;
  }
  int status = 0;
  struct rusage usage {};
  // A failed fork leaves Pid at -1, which wait4 would take as a wait for whichever child ends
  // first.
  if (child.Pid > 0 && ::wait4(child.Pid, &status, 0, &usage) == child.Pid) {
    // An exit with 3 gives Status 3 and Signal 0; an end by SIGKILL gives Status -1 and Signal 9.
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.MaxResidentKilobytes = usage.ru_maxrss;
  }
  run.Out = ReadAll(child.Out);
  run.Err = ReadAll(child.Err);
  (void)std::fclose(child.Out);
  (void)std::fclose(child.Err);
  child = {};
  return run;
}

ZELHostTestRun::Child ZELHostTestRun::Launch(const std::string& program,
                                             const std::vector<std::string>& arguments,
                                             const std::string& folder,
                                             const Environment& environment) {
  // Everything the child needs is made before the fork: after it, only
  // calls that are safe in a forked child.
  std::vector<std::string> variables = ChildEnvironment(environment);
  const std::vector<char*> envp = WordPointers(variables);
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const std::vector<char*> argv = WordPointers(words);

  Child launched;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (out == nullptr || err == nullptr) {
    if (out != nullptr) {
      (void)std::fclose(out);
    }
    if (err != nullptr) {
      (void)std::fclose(err);
    }
    return launched;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // The program starts with the usual signal actions, whatever the test
    // runner set up for itself.
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
      (void)::sigaction(signal, &usual, nullptr);
    }
    // Blocked signals stay blocked across execve, so the mask is emptied here as well.
    sigset_t none;
    (void)::sigemptyset(&none);
    (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The folder is entered before execve, so a relative program path counts from there. A step
    // that fails ends the child with 127, which Finish reports as its Status.
    if (::chdir(folder.c_str()) != 0 || ::dup2(::fileno(out), 1) < 0 ||
        ::dup2(::fileno(err), 2) < 0) {
      ::_exit(127);
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  launched.Pid = child;
  launched.Out = out;
  launched.Err = err;
  return launched;
}
