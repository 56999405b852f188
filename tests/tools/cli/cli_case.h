// Rows of shell text run against the built tallycal, each in a new folder of its
// own that holds only what the row names, in a child without a terminal, comparing
// the whole output, the exit code and the folder's files afterwards. The calendar
// sources are the files in fixtures/.
#ifndef TALLYCAL_TESTS_TOOLS_CLI_CASE_H
#define TALLYCAL_TESTS_TOOLS_CLI_CASE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace tallycal::testing {

struct CliCase {
  std::vector<std::string> calendars{};  // NAME: fixtures/NAME.toml, built into NAME.cal
  std::vector<std::string> copies{};     // further fixtures copied into the folder
  std::string script;                    // $T is the tool
  int exit_code = 0;
  std::string out{};
  std::string err{};
  // The folder's entries afterwards, sorted, one per line ("name" or "name/");
  // unset: the same as before the script ran.
  std::optional<std::string> files{};
};

// The sample calendar beside the built tool, and the warning of a working-day
// command given neither -f nor TALLYCAL_FILE.
inline const std::string kSamplePath =
    (std::filesystem::path(TALLYCAL_TOOL).parent_path() / "sample.cal").string();
inline const std::string kSampleNote =
    "tallycal: warning: no --file and no TALLYCAL_FILE: using the sample calendar " + kSamplePath +
    "\n";

inline ChildResult RunCliShell(const std::string& dir, const std::string& script) {
  // Separate lines, so that a script that starts a background job runs it in the
  // folder too. A TALLYCAL_FILE of the caller's would change the default calendar.
  const std::string line =
      "cd '" + dir + "' || exit 127\nunset TALLYCAL_FILE\nT='" TALLYCAL_TOOL "'\n" + script;
  return RunDetached([&] {
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
}

inline std::string FolderListing(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.insert(e.path().filename().string() + (e.is_directory() ? "/" : ""));
  }
  std::string out;
  for (const std::string& n : names) out += n + "\n";
  return out;
}

inline void RunCliCase(const CliCase& c) {
  SCOPED_TRACE(c.script);
  char name[] = "/tmp/tallycal-cli-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::filesystem::path dir = name;
  const std::filesystem::path fixtures = TALLYCAL_TOOL_FIXTURES;
  for (const std::string& file : c.copies) std::filesystem::copy_file(fixtures / file, dir / file);
  for (const std::string& calendar : c.calendars) {
    std::filesystem::copy_file(fixtures / (calendar + ".toml"), dir / (calendar + ".toml"));
    const ChildResult built =
        RunCliShell(dir, "$T calendar build " + calendar + ".toml -o " + calendar + ".cal");
    ASSERT_TRUE(built.exited && built.exit_code == 0) << calendar << ": " << built.err;
  }
  const std::string before = FolderListing(dir);
  const ChildResult r = RunCliShell(dir, c.script);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(FolderListing(dir), c.files.value_or(before));
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  std::filesystem::remove_all(dir);
}

inline void RunCliCases(const std::vector<CliCase>& cases) {
  for (const CliCase& c : cases) RunCliCase(c);
}

}  // namespace tallycal::testing

#endif  // TALLYCAL_TESTS_TOOLS_CLI_CASE_H
