/*
 * Pins down the byte layout of a texture, what becomes of reads, writes and sizes outside its
 * range, and the name a sprite takes from it.
 */
#include "engine/media/texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "engine/media/sprite.h"

namespace engine {
namespace {

TEST(TextureTest, PixelsAreRowsTopFirstAndOutsideReadsAsClear) {
  Texture texture(3, 2, "t");
  texture.SetPixel(2, 1, {1, 2, 3, 4});
  texture.SetPixel(3, 0, {9, 9, 9, 9});  // outside: ignored
  texture.SetPixel(-1, 0, {9, 9, 9, 9});
  const auto& bytes = texture.Pixels();
  ASSERT_EQ(bytes.size(), 3u * 2u * 4u);
  // Last pixel of the second row is the last four bytes.
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(texture.GetPixel(2, 1), (Rgba8{1, 2, 3, 4}));
  EXPECT_EQ(texture.GetPixel(0, 2), Rgba8{});
  // Without a bounds check the write to (3, 0) would land on (0, 1), at byte 12, and leave a 9
  // there.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 9), 0);
}

TEST(TextureTest, SetPixelsRefusesASizeMismatchAndKeepsWhatItHad) {
  Texture texture(1, 1);
  texture.Fill({5, 5, 5, 5});
  // Two by two pixels need 16 bytes, so 15 is one short.
  EXPECT_FALSE(texture.SetPixels(2, 2, std::vector<uint8_t>(15)));
  EXPECT_FALSE(texture.SetPixels(Texture::kMaxSide + 1, 1, {}));
  // -1 x -1 x 4 is 4, so the byte count matches and only the check of the sides can refuse this.
  EXPECT_FALSE(texture.SetPixels(-1, -1, std::vector<uint8_t>(4)));
  EXPECT_EQ(texture.Width(), 1);
  EXPECT_EQ(texture.GetPixel(0, 0), (Rgba8{5, 5, 5, 5}));

  ASSERT_TRUE(texture.SetPixels(2, 1, {1, 1, 1, 1, 2, 2, 2, 2}));
  EXPECT_EQ(texture.Width(), 2);
  EXPECT_EQ(texture.GetPixel(1, 0), (Rgba8{2, 2, 2, 2}));
  EXPECT_THROW(Texture(-1, 4), std::invalid_argument);
}

TEST(SpriteTest, TakesItsTexturesNameUnlessGivenOne) {
  auto texture = std::make_shared<Texture>(4, 4, "head.png");
  EXPECT_EQ(Sprite(texture).name, "head.png");
  EXPECT_EQ(Sprite(texture, "avatar").name, "avatar");
}

}  // namespace
}  // namespace engine
