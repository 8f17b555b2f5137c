#include "kiosk/GetMD5.h"

#include <gtest/gtest.h>

#include <string>

namespace kiosk {
namespace {

TEST(DeviceHashTest, SourceTextJoinsTheThreeIdentifiers) {
  EXPECT_EQ(GetMD5::HashSourceText(7168, "设备中文", 5143), "7168设备中文5143");
  EXPECT_EQ(GetMD5::HashSourceText(-1, "", 0), "-10");
}

TEST(DeviceHashTest, Gb2312BytesGiveLowerCaseDigest) {
  // Digest of the GB2312 bytes; the UTF-8 bytes would give 24407c2c...
  EXPECT_EQ(GetMD5::GetMD51(7168, "设备中文", 5143), "6b429df1624651cd0a8d323efbf06544");
  // ASCII is the same in both encodings, so only the case tells the paths apart.
  EXPECT_EQ(GetMD5::GetMD51(0, "abc", 0), "2fd09c6fcd5f27993c2648347084332e");
  EXPECT_EQ(GetMD5::GetMD5Hash("0abc0"), "2FD09C6FCD5F27993C2648347084332E");
}

TEST(DeviceHashTest, CharacterOutsideGb2312FallsBackToUpperCaseUtf8Digest) {
  // U+5586 exists in GBK but not in GB2312.
  std::string id = GetMD5::GetMD51(1234, "喆-device", 4318);
  EXPECT_EQ(id, "E15F2C4789378FF0F34318EFA4C2F748");
  EXPECT_EQ(id, GetMD5::GetMD5Hash("1234喆-device4318"));
  // Malformed UTF-8 cannot be converted either and takes the same path.
  EXPECT_EQ(GetMD5::GetMD51("\xff"), GetMD5::GetMD5Hash("\xff"));
}

}  // namespace
}  // namespace kiosk
