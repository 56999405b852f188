// Rows of shell text run against the built tallycal in a folder of their own, in a
// child without a terminal, comparing the whole output and exit code. The calendar
// sources are the files in fixtures/.
#ifndef TALLYCAL_TESTS_TOOLS_CLI_CASE_H
#define TALLYCAL_TESTS_TOOLS_CLI_CASE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace tallycal::testing {

struct CliCase {
  std::vector<std::string> calendars{};  // NAME: fixtures/NAME.toml, built into NAME.cal
  std::string script;                    // $T is the tool
  int exit_code = 0;
  std::string out{};
  std::string err{};
};

inline ChildResult RunCliShell(const std::string& dir, const std::string& script) {
  const std::string line = "cd '" + dir + "' && T='" TALLYCAL_TOOL "' && " + script;
  return RunDetached([&] {
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
}

inline void RunCliCases(const std::vector<CliCase>& cases) {
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.script);
    char name[] = "/tmp/tallycal-cli-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::filesystem::path dir = name;
    const std::filesystem::path fixtures = TALLYCAL_TOOL_FIXTURES;
    for (const std::string& calendar : c.calendars) {
      std::filesystem::copy_file(fixtures / (calendar + ".toml"), dir / (calendar + ".toml"));
      const ChildResult built =
          RunCliShell(dir, "$T calendar build " + calendar + ".toml -o " + calendar + ".cal");
      ASSERT_TRUE(built.exited && built.exit_code == 0) << calendar << ": " << built.err;
    }
    const ChildResult r = RunCliShell(dir, c.script);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    std::filesystem::remove_all(dir);
  }
}

}  // namespace tallycal::testing

#endif  // TALLYCAL_TESTS_TOOLS_CLI_CASE_H
