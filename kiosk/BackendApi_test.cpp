/*
 * Checks the wire form of the backend requests against literal expected URLs, then their limits,
 * and finally the URL checker. The URL tests go through the public builders, so they cover the
 * table, the key order and the encoding together. Each URL from the full list is also passed to
 * IsWellFormedAbsoluteUri, which ties the builders to the checker.
 */
#include "kiosk/BackendApi.h"

#include <gtest/gtest.h>

#include <string>

namespace kiosk::backend_api {
namespace {

// Ends with "/" because the builders append their path directly.
constexpr const char* kBase = "https://api.example.test/";
// Consists of lower-case hex characters only, so encoding leaves it unchanged in the expected
// URLs.
constexpr const char* kDevice = "6b429df1624651cd0a8d323efbf06544";

TEST(BackendApiTest, PercentEncodeKeepsUnreservedOnly) {
  EXPECT_EQ(PercentEncode("Az09-_.~"), "Az09-_.~");
  EXPECT_EQ(PercentEncode(""), "");
  // A space becomes "%20", not "+", and a literal "+" becomes "%2B", so the two stay distinct.
  EXPECT_EQ(PercentEncode("a&b#c=d?e f+/"), "a%26b%23c%3Dd%3Fe%20f%2B%2F");
  // One character of three UTF-8 bytes gives three escapes.
  EXPECT_EQ(PercentEncode("张"), "%E5%BC%A0");
  // The explicit length keeps the zero byte in the view; built from the bare literal it would end
  // after "a".
  EXPECT_EQ(PercentEncode(std::string_view("a\0b", 3)), "a%00b");
}

TEST(BackendApiTest, AllRequestUrls) {
  struct Case {
    std::string url;
    const char* expected;
  };
  // The expected texts omit the base, which the loop puts in front. Negative ids are covered too:
  // "-" is unreserved, so -16 stays "-16".
  const Case cases[] = {
      {GameInfoUrl(kBase, kDevice), "api-business/wx/gameinfo?device=6b429df1624651cd0a8d323efbf06544"},
      {GameUserInfoUrl(kBase, kDevice), "api-business/wx/gameuserinfo?device=6b429df1624651cd0a8d323efbf06544"},
      {SendTemplateUrl(kBase, "oX_1", kDevice, "Tom & #1", "00:29:59", 1),
       "api-business/wx/sendTemplate?appid=oX_1&device=6b429df1624651cd0a8d323efbf06544"
       "&name=Tom%20%26%20%231&time=00%3A29%3A59&type=1"},
      {SetKillUrl(kBase, kDevice), "api-business/wx/setkill?device=6b429df1624651cd0a8d323efbf06544&isKill=false"},
      {UpdateGameInfoHandleUrl(kBase, kDevice, "com.game.app", "oX_1"),
       "api-business/wx/updategameinfohandle?deviceid=6b429df1624651cd0a8d323efbf06544"
       "&name=com.game.app&openid=oX_1"},
      {QueryPaiduiUrl(kBase, kDevice), "api-business/wx/Querypaidui?device=6b429df1624651cd0a8d323efbf06544"},
      {UpdateDeviceInfoUrl(kBase, 1024, kDevice),
       "api-business/wx/updatedeviceinfo?id=1024&area=1024&meno=6b429df1624651cd0a8d323efbf06544"},
      {UpdateDeviceInfoUrl(kBase, -16, kDevice),
       "api-business/wx/updatedeviceinfo?id=-16&area=-16&meno=6b429df1624651cd0a8d323efbf06544"},
      {ReRegisterUrl(kBase, kDevice),
       "api-business/wx/updatedeviceinfo?id=-2&area=-2&meno=6b429df1624651cd0a8d323efbf06544"},
      {CancellationUrl(kBase, kDevice, "oX_1"),
       "api-business/wx/cancellation?device=6b429df1624651cd0a8d323efbf06544&openid=oX_1"},
      {QueryVideoUrl(kBase, kDevice), "api-business/wx/queryvideo?deviceid=6b429df1624651cd0a8d323efbf06544"},
      {QueryUIGameinfoUrl(kBase, -2), "api-business/wx/QueryUIGameinfo?Businessid=-2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.url, std::string(kBase) + c.expected);
    EXPECT_TRUE(IsWellFormedAbsoluteUri(c.url)) << c.url;
  }
}

TEST(BackendApiTest, ValuesCannotAddOrCutKeys) {
  // A hostile openid and a type-3 begin time stay inside their own values.
  std::string url = SendTemplateUrl(kBase, "x&device=evil", "42", "2024-05-01 10:00:00", "", 3);
  // The "&" and "=" inside the first value arrive as %26 and %3D, so "device" appears as a key
  // only once. The empty time keeps its key with nothing after it.
  EXPECT_EQ(url, std::string(kBase) +
                     "api-business/wx/sendTemplate?appid=x%26device%3Devil&device=42"
                     "&name=2024-05-01%2010%3A00%3A00&time=&type=3");
  // An unencoded "#" would start the fragment and cut off "&openid=".
  EXPECT_EQ(CancellationUrl(kBase, "a#b", ""), std::string(kBase) + "api-business/wx/cancellation?device=a%23b&openid=");
}

TEST(BackendApiTest, TimeoutsAndCache) {
  // This list and the next together name all eleven request kinds; a new kind has to be added to
  // one of them to be covered.
  for (BackendRequest request : {BackendRequest::GameUserInfo, BackendRequest::SetKill,
                                 BackendRequest::UpdateGameInfoHandle, BackendRequest::QueryUIGameinfo}) {
    EXPECT_EQ(OptionsFor(request).timeout, std::chrono::seconds(4));
    EXPECT_FALSE(OptionsFor(request).useCache);
  }
  for (BackendRequest request :
       {BackendRequest::GameInfo, BackendRequest::SendTemplate, BackendRequest::QueryPaidui,
        BackendRequest::UpdateDeviceInfo, BackendRequest::ReRegister, BackendRequest::Cancellation,
        BackendRequest::QueryVideo}) {
    EXPECT_EQ(OptionsFor(request).timeout, std::chrono::seconds(5));
    EXPECT_TRUE(OptionsFor(request).useCache);
  }
}

TEST(BackendApiTest, AnswerBoundsFitWhatEachKindCarries) {
  EXPECT_EQ(OptionsFor(BackendRequest::GameInfo).maxBodyBytes, size_t{32} << 20);
  EXPECT_EQ(OptionsFor(BackendRequest::QueryVideo).maxBodyBytes, size_t{1} << 20);
  EXPECT_EQ(OptionsFor(BackendRequest::QueryUIGameinfo).maxBodyBytes, size_t{1} << 20);
  // These eight kinds share the 64 KiB bound, which is 65,536 bytes.
  for (BackendRequest small : {BackendRequest::GameUserInfo, BackendRequest::SendTemplate, BackendRequest::SetKill,
                               BackendRequest::UpdateGameInfoHandle, BackendRequest::QueryPaidui,
                               BackendRequest::UpdateDeviceInfo, BackendRequest::ReRegister,
                               BackendRequest::Cancellation}) {
    EXPECT_EQ(OptionsFor(small).maxBodyBytes, size_t{64} << 10);
  }
}

TEST(BackendApiTest, WellFormedAbsoluteUri) {
  for (const char* good : {"https://h/", "http://h:8080/p?q=1#f", "https://u:p@h.x/a%20b", "http://[::1]:80/",
                           "mailto:a@b.c", "file:///tmp/x", "HTTPS://H.X"}) {
    EXPECT_TRUE(IsWellFormedAbsoluteUri(good)) << good;
  }
  for (const char* bad : {"", "/relative/path", "h/p?q", "https://", "https:///p", "http:h", "1http://h/",
                          "https://h/a b", "https://h/%zz", "https://h/%4", "https://h/#a#b", "https://h:8o/",
                          "https://h/\xE5\xBC\xA0", "https://h/a\\b", "https://[::1/"}) {
    EXPECT_FALSE(IsWellFormedAbsoluteUri(bad)) << bad;
  }
}

TEST(BackendApiTest, RequireAbsoluteUrlNamesTheParameter) {
  EXPECT_NO_THROW(RequireAbsoluteUrl(SetKillUrl(kBase, kDevice)));
  // The empty text and a text without a colon must give the same message and parameter name.
  for (const char* bad : {"", "not a url"}) {
    try {
      RequireAbsoluteUrl(bad);
      // Reached only when nothing was thrown; without it a silently accepted URL would pass the
      // test.
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const InvalidArgument& error) {
      EXPECT_STREQ(error.what(), "Invalid URL.");
      EXPECT_EQ(error.ParamName(), "url");
    }
  }
}

}  // namespace
}  // namespace kiosk::backend_api
