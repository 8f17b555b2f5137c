#include "engine/media/qr_code.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/testing/log_capture.h"
#include "engine/testing/png_writer.h"
#include "engine/testing/temp_dir.h"

namespace engine {
namespace {

// An 84-character payment page URL, the length the screens encode.
const std::string kUrl =
    "https://pay.example.com/api-wx/wx/lakalawxinfo8/0123456789abcdef0123456789abcdef?x=1";

bool HaveZbarimg() { return std::system("command -v zbarimg >/dev/null 2>&1") == 0; }

// What zbarimg reads from the picture, without the newline it ends with.
std::string Decode(const std::filesystem::path& png) {
  // Binary output keeps UTF-8 bytes as they were encoded instead of guessing a character set.
  const std::string command = "zbarimg --raw -q -Sbinary '" + png.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  std::array<char, 512> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(QrCodeTest, FillsTheSizeWithBlackModulesInsideAWhiteQuietZone) {
  for (auto [w, h] : {std::pair{256, 256}, std::pair{300, 200}}) {
    SCOPED_TRACE(::testing::Message() << w << " x " << h);
    std::optional<Texture> code = QrCode::Encode(kUrl, w, h);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->Width(), w);
    EXPECT_EQ(code->Height(), h);
    const Rgba8 white{255, 255, 255, 255};
    const Rgba8 black{0, 0, 0, 255};
    size_t dark = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Rgba8 p = code->GetPixel(x, y);
        ASSERT_TRUE(p == white || p == black) << x << "," << y;
        dark += p == black;
      }
    }
    EXPECT_GT(dark, 0u);
    // 45 modules (version 5 plus quiet zone): the outer four module rings stay white.
    for (int i = 0; i < w * 4 / 45; ++i) {
      EXPECT_EQ(code->GetPixel(i, h / 2), white);
      EXPECT_EQ(code->GetPixel(w - 1 - i, h / 2), white);
    }
    // The finder pattern's corner module comes right after the quiet zone.
    EXPECT_EQ(code->GetPixel(w * 4 / 45 + 1, h * 4 / 45 + 1), black);
  }
}

TEST(QrCodeTest, DecodesBackToTheSameText) {
  if (!HaveZbarimg()) GTEST_SKIP() << "zbarimg is not installed";
  struct Case {
    std::string text;
    int width;
    int height;
  };
  const Case cases[] = {
      {kUrl, 256, 256},
      {"https://pay.example.com/客服?name=玩家", 256, 256},  // bytes, not a guessed charset
      {kUrl, 320, 240},                                      // stretched modules
      {"https://x.cn/a", 29, 29},                            // one pixel per module
  };
  testing::TempDir dir;
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<Texture> code = QrCode::Encode(c.text, c.width, c.height);
    ASSERT_TRUE(code.has_value());
    const auto png = dir.File("code" + std::to_string(index++) + ".png");
    ASSERT_TRUE(testing::WritePng(png, *code));
    EXPECT_EQ(Decode(png), c.text);
  }
}

TEST(QrCodeTest, FailuresGiveNoTextureAndLogAnError) {
  struct Case {
    const char* what;
    std::string text;
    int width;
    int height;
  };
  const Case cases[] = {
      {"longer than a version 40 symbol holds", std::string(3000, 'a'), 256, 256},
      {"fewer pixels than modules", kUrl, 44, 256},
      {"no pixels", kUrl, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::LogCapture log;
    EXPECT_FALSE(QrCode::Encode(c.text, c.width, c.height).has_value());
    EXPECT_TRUE(log.Contains(LogType::kError, "QR code"));
  }
}

}  // namespace
}  // namespace engine
