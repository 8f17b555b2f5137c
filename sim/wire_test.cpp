/*
 * Checks the wire helpers and the range planning and generated bytes of the media store as plain
 * function calls, with no server running.
 */
#include "sim/wire.h"

#include <gtest/gtest.h>

#include "sim/media_store.h"

namespace sim {
namespace {

TEST(WireQuery, KeepsOrderAndRawValues) {
  auto items = ParseQuery("appid=o%26x&device=d1&name=%E7%8E%A9+a&time=&type=3");
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].key, "appid");
  EXPECT_EQ(items[0].raw_value, "o%26x");
  EXPECT_EQ(items[0].value, "o&x");
  EXPECT_EQ(items[2].value, "玩 a");
  EXPECT_EQ(items[3].value, "");
  EXPECT_TRUE(items[3].has_equals);
  EXPECT_EQ(items[4].key, "type");
}

// "%2x" has a bad second digit and the last "%" has nothing after it; both must come through
// unchanged.
TEST(WireQuery, MalformedEscapeKept) { EXPECT_EQ(PercentDecode("a%2x%", false), "a%2x%"); }

TEST(WireDate, ImfFixdate) { EXPECT_EQ(FormatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT"); }

struct RangeCase {
  const char* header;
  int status;
  uint64_t offset;
  uint64_t length;
  const char* content_range;
};

// The resource has 100 bytes, so 99 is the last offset: an end of 500 is clamped to it and a start
// of 100 gives 416. Several ranges or an unknown unit fall back to the whole body with 200.
TEST(WireRange, Plans) {
  const RangeCase cases[] = {
      {"", 200, 0, 100, ""},
      {"bytes=0-9", 206, 0, 10, "bytes 0-9/100"},
      {"bytes=90-", 206, 90, 10, "bytes 90-99/100"},
      {"bytes=90-500", 206, 90, 10, "bytes 90-99/100"},
      {"bytes=-5", 206, 95, 5, "bytes 95-99/100"},
      {"bytes=100-", 416, 0, 0, "bytes */100"},
      {"bytes=0-1,5-6", 200, 0, 100, ""},
      {"items=0-1", 200, 0, 100, ""},
  };
  for (const auto& c : cases) {
    RangePlan plan = PlanRange(c.header, 100, false);
    EXPECT_EQ(plan.status, c.status) << c.header;
    EXPECT_EQ(plan.offset, c.offset) << c.header;
    EXPECT_EQ(plan.length, c.length) << c.header;
    EXPECT_EQ(plan.content_range, c.content_range) << c.header;
  }
  EXPECT_EQ(PlanRange("bytes=0-9", 100, /*ignore_range=*/true).status, 200);
}

// Starting at 5 shows that a byte depends on its absolute offset, not on where the block begins;
// ranged answers rely on this.
TEST(WireGenerated, BytesMatchBytewise) {
  std::string block = GeneratedBytes(7, 5, 20);
  for (size_t i = 0; i < block.size(); ++i) {
    EXPECT_EQ(static_cast<uint8_t>(block[i]), GeneratedByte(7, 5 + i));
  }
}

}  // namespace
}  // namespace sim
