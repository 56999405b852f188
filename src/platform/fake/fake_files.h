// FakeFiles: an in-memory file system for tests, with failures on demand.
//
// Names match exactly, byte for byte: the fake does none of the letter-case
// spellings of the real layer, so a test sees precisely the name the library
// asked for (OpenedNames).
//
// A file opens unless it was added not_regular (kNotRegular) or read_only
// (kReadOnly), checked in that order. Each open issues a new FileId (never reused, never below 3);
// an id that is not open gives kIoError everywhere. Reads go on from where the last one stopped,
// and one that reaches the end early delivers what there is and reports kShortRead.
//
// What a failing call does (the status is the one armed; arming kOk is not
// meaningful):
//  - Open issues no id.
//  - Size writes nothing.
//  - Read delivers nothing, except when the status is kShortRead: then it
//    delivers half of the bytes asked for (or what is left, if less).
//  - Close still closes the file, as close(2) releases the descriptor even when it
//    reports an error.
// OpenCount() == CloseCount() (or OpenFiles() == 0) tells that nothing leaked.
#ifndef TALLYCAL_PLATFORM_FAKE_FAKE_FILES_H
#define TALLYCAL_PLATFORM_FAKE_FAKE_FILES_H

#include <array>
#include <cstdint>
#include <functional>  // std::less<>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/fault_schedule.h"
#include "platform/file.h"

namespace tallycal::platform {

enum class FileOp { kOpen, kSize, kRead, kClose };

// Every member has an initialiser, so designated initialisers may name any of them
// alone: {.read_only = true}, {.reported_size = n}.
struct FakeFileOptions {
  bool read_only = false;    // a regular file without any write bit: kReadOnly
  bool not_regular = false;  // a directory, FIFO or device: kNotRegular
  // What Size reports instead of the byte count (a file too large to hold in a test).
  std::optional<uint64_t> reported_size = std::nullopt;
};

class FakeFiles : public Files {
 public:
  FileStatus Open(std::string_view name, FileId& file) override;
  FileStatus Size(FileId file, uint64_t& bytes) override;
  FileStatus Read(FileId file, void* into, uint32_t count) override;
  FileStatus Close(FileId file) override;

  // Adds a file, or replaces the one of that name (files already open see the
  // new content).
  void AddFile(std::string_view name, std::string_view bytes, FakeFileOptions options = {});
  void AddFile(std::string_view name, std::span<const uint8_t> bytes, FakeFileOptions options = {});

  // The nth call of `op` from now fails with `status`, once (nth below 1 counts
  // as 1).
  void FailNext(FileOp op, FileStatus status = FileStatus::kIoError, int nth = 1);
  // The nth call of `op` from now fails with `status`, and so does every later one.
  void FailFrom(FileOp op, FileStatus status = FileStatus::kIoError, int nth = 1);
  void ClearFailures();

  // Every name passed to Open, in order, whether the open succeeded or not.
  const std::vector<std::string>& OpenedNames() const { return opened_names_; }
  // Calls of `op` so far, failed ones included.
  int Calls(FileOp op) const { return faults_[Index(op)].schedule.Calls(); }
  int OpenCount() const { return open_count_; }    // opens that issued an id
  int CloseCount() const { return close_count_; }  // closes of an open id
  int OpenFiles() const { return static_cast<int>(open_.size()); }

 private:
  struct Entry {
    std::string bytes;
    FakeFileOptions options;
  };
  struct OpenFile {
    const Entry* entry;  // map nodes stay put
    uint64_t position;
  };
  struct Fault {
    FaultSchedule schedule;
    FileStatus status = FileStatus::kIoError;
  };

  static constexpr int Index(FileOp op) { return static_cast<int>(op); }
  // Counts the call; the armed status when it is to fail.
  std::optional<FileStatus> Injected(FileOp op);

  std::map<std::string, Entry, std::less<>> files_;
  std::map<FileId, OpenFile> open_;
  std::array<Fault, 4> faults_{};
  std::vector<std::string> opened_names_;
  FileId next_id_ = 3;
  int open_count_ = 0;
  int close_count_ = 0;
};

}  // namespace tallycal::platform

#endif  // TALLYCAL_PLATFORM_FAKE_FAKE_FILES_H
