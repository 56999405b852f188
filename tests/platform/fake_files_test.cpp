/*
 * Pins down the behaviour of FakeFiles, the double that stands in for real files in other tests.
 * Files are registered with AddFile, optionally with attributes, and then reached through ids that
 * Open hands out and Close ends. The tests first cover plain opens, reads and sizes, then failures
 * armed with FailNext or FailFrom just before the call they should hit. They also check the
 * counters, since tests that look for leaked files rely on them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fake/fake_files.h"

namespace tallycal::platform {
namespace {

TEST(FakeFilesTest, OpensExactNamesOfRegularWritableFilesOnly) {
  FakeFiles files;
  files.AddFile("CAL.DAT", "x");
  files.AddFile("RO.DAT", "x", {.read_only = true});
  files.AddFile("DIR", "", {.read_only = true, .not_regular = true});  // not_regular first
  const struct {
    const char* name;
    FileStatus status;
  } cases[] = {
      {"CAL.DAT", FileStatus::kOk},        {"cal.dat", FileStatus::kNotFound},
      {"CAL.DAT ", FileStatus::kNotFound}, {"RO.DAT", FileStatus::kReadOnly},
      {"DIR", FileStatus::kNotRegular},    {"", FileStatus::kNotFound},
  };
  std::vector<std::string> asked;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileId file = -1;
    EXPECT_EQ(files.Open(c.name, file), c.status);
    if (c.status == FileStatus::kOk) {
      EXPECT_EQ(files.Close(file), FileStatus::kOk);
    }
    asked.emplace_back(c.name);
  }
  // Refused opens are recorded too, the empty name included, so all five names appear in order,
  // while OpenCount and CloseCount see just the one open that succeeded.
  EXPECT_EQ(files.OpenedNames(), asked);
  EXPECT_EQ(files.OpenCount(), 1);
  EXPECT_EQ(files.CloseCount(), 1);
}

TEST(FakeFilesTest, ReadsGoOnFromWhereTheyStoppedAndSizeCanBeOverridden) {
  FakeFiles files;
  const std::vector<uint8_t> bytes = {1, 2, 3, 0, 5};
  files.AddFile("A", bytes);
  files.AddFile("HUGE", "abc", {.reported_size = (uint64_t{1} << 32) + 200});

  FileId a = -1;
  ASSERT_EQ(files.Open("A", a), FileStatus::kOk);
  uint64_t size = 0;
  EXPECT_EQ(files.Size(a, size), FileStatus::kOk);
  EXPECT_EQ(size, 5u);
  uint8_t got[8] = {};
  EXPECT_EQ(files.Read(a, got, 2), FileStatus::kOk);
  // Three bytes are left after the first read, so asking for four is short, yet those three still
  // arrive: the comparison below needs all five bytes in place.
  EXPECT_EQ(files.Read(a, got + 2, 4), FileStatus::kShortRead);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 5), bytes);

  FileId huge = -1;
  ASSERT_EQ(files.Open("HUGE", huge), FileStatus::kOk);
  EXPECT_NE(huge, a);
  EXPECT_EQ(files.Size(huge, size), FileStatus::kOk);
  EXPECT_EQ(size, (uint64_t{1} << 32) + 200);

  EXPECT_EQ(files.Close(a), FileStatus::kOk);
  EXPECT_EQ(files.Close(huge), FileStatus::kOk);
  // Ids that were closed and ids that were never handed out must fail alike, 0 among them.
  for (const FileId id : {a, huge, -1, 0}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(files.Size(id, size), FileStatus::kIoError);
    EXPECT_EQ(files.Read(id, got, 1), FileStatus::kIoError);
    EXPECT_EQ(files.Close(id), FileStatus::kIoError);
  }
  EXPECT_EQ(files.OpenFiles(), 0);
}

TEST(FakeFilesTest, EachFailingOperationHasItsDocumentedEffect) {
  FakeFiles files;
  files.AddFile("F", "0123456789");
  FileId file = -1;

  files.FailNext(FileOp::kOpen, FileStatus::kAccessDenied);
  EXPECT_EQ(files.Open("F", file), FileStatus::kAccessDenied);
  EXPECT_EQ(files.OpenCount(), 0);
  ASSERT_EQ(files.Open("F", file), FileStatus::kOk);

  uint64_t size = 77;
  files.FailNext(FileOp::kSize);
  EXPECT_EQ(files.Size(file, size), FileStatus::kIoError);
  EXPECT_EQ(size, 77u) << "nothing written";

  std::string got(10, '-');
  files.FailNext(FileOp::kRead);
  EXPECT_EQ(files.Read(file, got.data(), 4), FileStatus::kIoError);
  EXPECT_EQ(got, "----------") << "nothing delivered";
  files.FailNext(FileOp::kRead, FileStatus::kShortRead);
  EXPECT_EQ(files.Read(file, got.data(), 6), FileStatus::kShortRead);
  EXPECT_EQ(got, "012-------") << "half delivered";
  // The short read of 6 delivered 3 bytes and moved the position by the same 3, so this read of 7
  // starts at '3' and reaches the end exactly.
  EXPECT_EQ(files.Read(file, got.data() + 3, 7), FileStatus::kOk);
  EXPECT_EQ(got, "0123456789");

  files.FailFrom(FileOp::kClose, FileStatus::kIoError);
  EXPECT_EQ(files.Close(file), FileStatus::kIoError);
  EXPECT_EQ(files.OpenFiles(), 0) << "a failing close still closes";
  EXPECT_EQ(files.OpenCount(), files.CloseCount());

  // Calls counts attempts, failed ones included: two opens here against an OpenCount of 1.
  EXPECT_EQ(files.Calls(FileOp::kOpen), 2);
  EXPECT_EQ(files.Calls(FileOp::kSize), 1);
  EXPECT_EQ(files.Calls(FileOp::kRead), 3);
  EXPECT_EQ(files.Calls(FileOp::kClose), 1);
}

}  // namespace
}  // namespace tallycal::platform
