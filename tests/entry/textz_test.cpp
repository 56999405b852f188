#include "entry/textz.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace tallycal::frame {
namespace {

// A text placed so that its last byte is the last readable byte before a page
// that may not be read: any read past the bound faults.
class GuardedText {
 public:
  explicit GuardedText(const std::string& bytes) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    base_ = static_cast<char*>(
        mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(base_, MAP_FAILED);
    EXPECT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
    text_ = base_ + page_ - bytes.size();
    std::memcpy(text_, bytes.data(), bytes.size());
  }
  ~GuardedText() { munmap(base_, 2 * page_); }
  const char* get() const { return text_; }

 private:
  size_t page_;
  char* base_;
  char* text_;
};

TEST(TextFromZ, StopsAtTheBoundWithoutReadingFurther) {
  const std::string date31 = "2024-02-05" + std::string(21, 'x');  // 31 bytes, no zero
  GuardedText guarded(date31);
  const text::ShortText s = TextFromZ(guarded.get(), kDateTextBound);
  EXPECT_EQ(s.View(), date31);
  EXPECT_EQ(s.Capacity(), 31);

  GuardedText name(std::string(255, 'n'));
  EXPECT_EQ(TextFromZ(name.get(), kFileNameBound).Length(), 255);
}

TEST(TextFromZ, StopsAtTheFirstZeroByte) {
  const char bytes[] = {'a', 'b', '\0', 'c'};
  EXPECT_EQ(TextFromZ(bytes, 31).View(), "ab");
  EXPECT_EQ(TextFromZ("", 31).Length(), 0);
  const std::string long_text(300, 'q');
  EXPECT_EQ(TextFromZ(long_text.c_str(), 31).Length(), 31);
  EXPECT_EQ(TextFromZ(long_text.c_str(), 255).Length(), 255);
}

TEST(TextToZ, WritesTheBytesAndOneZero) {
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  TextToZ(buffer, text::ShortText::Of("abc"));
  EXPECT_EQ(std::string(buffer, 5), std::string("abc\0#", 5));
}

}  // namespace
}  // namespace tallycal::frame
