#include "platform/fake/fake_files.h"

#include <algorithm>
#include <cstring>

namespace tallycal::platform {

std::optional<FileStatus> FakeFiles::Injected(FileOp op) {
  Fault& fault = faults_[Index(op)];
  if (!fault.schedule.Tick()) return std::nullopt;
  return fault.status;
}

FileStatus FakeFiles::Open(std::string_view name, FileId& file) {
  opened_names_.emplace_back(name);
  if (const auto status = Injected(FileOp::kOpen)) return *status;
  const auto found = files_.find(name);
  if (found == files_.end()) return FileStatus::kNotFound;
  const Entry& entry = found->second;
  if (entry.options.not_regular) return FileStatus::kNotRegular;
  if (entry.options.read_only) return FileStatus::kReadOnly;
  file = next_id_++;
  open_.emplace(file, OpenFile{&entry, 0});
  ++open_count_;
  return FileStatus::kOk;
}

FileStatus FakeFiles::Size(FileId file, uint64_t& bytes) {
  if (const auto status = Injected(FileOp::kSize)) return *status;
  const auto found = open_.find(file);
  if (found == open_.end()) return FileStatus::kIoError;
  const Entry& entry = *found->second.entry;
  bytes = entry.options.reported_size.value_or(entry.bytes.size());
  return FileStatus::kOk;
}

FileStatus FakeFiles::Read(FileId file, void* into, uint32_t count) {
  const auto injected = Injected(FileOp::kRead);
  const auto found = open_.find(file);
  if (found == open_.end()) return injected.value_or(FileStatus::kIoError);
  OpenFile& open = found->second;
  const std::string& bytes = open.entry->bytes;
  const uint64_t left = bytes.size() - std::min<uint64_t>(open.position, bytes.size());

  uint64_t wanted = count;
  if (injected) {
    if (*injected != FileStatus::kShortRead) return *injected;
    wanted = count / 2;
  }
  const uint64_t delivered = std::min(wanted, left);
  if (delivered > 0) std::memcpy(into, bytes.data() + open.position, delivered);
  open.position += delivered;
  if (injected) return *injected;
  return delivered == count ? FileStatus::kOk : FileStatus::kShortRead;
}

FileStatus FakeFiles::Close(FileId file) {
  const auto injected = Injected(FileOp::kClose);
  const auto found = open_.find(file);
  if (found == open_.end()) return injected.value_or(FileStatus::kIoError);
  open_.erase(found);
  ++close_count_;
  return injected.value_or(FileStatus::kOk);
}

void FakeFiles::AddFile(std::string_view name, std::string_view bytes, FakeFileOptions options) {
  Entry& entry = files_[std::string(name)];
  entry.bytes.assign(bytes);
  entry.options = options;
}

void FakeFiles::AddFile(std::string_view name, std::span<const uint8_t> bytes,
                        FakeFileOptions options) {
  AddFile(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
          options);
}

void FakeFiles::FailNext(FileOp op, FileStatus status, int nth) {
  faults_[Index(op)].schedule.Arm(nth, false);
  faults_[Index(op)].status = status;
}

void FakeFiles::FailFrom(FileOp op, FileStatus status, int nth) {
  faults_[Index(op)].schedule.Arm(nth, true);
  faults_[Index(op)].status = status;
}

void FakeFiles::ClearFailures() {
  for (Fault& fault : faults_) fault.schedule.Clear();
}

}  // namespace tallycal::platform
