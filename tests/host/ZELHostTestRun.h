#pragma once
// Runs a program as a person would from a shell: in a folder of its own,
// with a few environment variables changed, its output and errors kept.
//
//   const ZELHostTestRun run = ZELHostTestRun::Start(program, {"--quiet"}, folder, {});
//   EXPECT_EQ(run.Status, 0) << run.Err;

#include <cstdio>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct ZELHostTestRun {
  using Environment = std::vector<std::pair<std::string, std::string>>;

  int Status = -1;               // the exit status, or -1 when the program did not exit normally
  int Signal = 0;                // the signal that ended the program, or 0
  long MaxResidentKilobytes = 0; // the program's peak memory use (its resident set)
  std::string Out;
  std::string Err;

  // `environment` sets each NAME to its VALUE (an empty one included) on top
  // of this process's environment.
  [[nodiscard]] static ZELHostTestRun Start(const std::string& program,
                                            const std::vector<std::string>& arguments,
                                            const std::string& folder,
                                            const Environment& environment);

  // The same in two steps, for a test that acts on the program while it runs.
  struct Child {
    pid_t Pid = -1;
    std::FILE* Out = nullptr;
    std::FILE* Err = nullptr;
  };
  [[nodiscard]] static Child Launch(const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    const std::string& folder, const Environment& environment);
  // True once the program's errors so far hold `text`; false after `seconds`.
  [[nodiscard]] static bool WaitForErr(const Child& child, const std::string& text, int seconds);
  // The same for its output, and its output so far.
  [[nodiscard]] static bool WaitForOut(const Child& child, const std::string& text, int seconds);
  [[nodiscard]] static std::string OutSoFar(const Child& child);
  // Waits for the program to end and gives what it did.
  [[nodiscard]] static ZELHostTestRun Finish(Child& child);
};
