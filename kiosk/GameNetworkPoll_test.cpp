#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/testing/log_capture.h"
#include "kiosk/testing/session_fixture.h"

namespace kiosk {
namespace {

using engine::testing::FakeResponse;
using engine::TransportOutcome;

class PollTest : public testing::SessionFixture {
 protected:
  void StartPolling() { network->StartGetRemoteServerGameuserinfo(); }
  // Clip names in journal order. The journal is shared, so a test that counts warnings has to
  // clear it first.
  std::vector<std::string> Warnings() {
    std::vector<std::string> clips;
    for (const auto& play : engine::AudioJournal::Entries()) clips.push_back(play.clip);
    return clips;
  }
  // Cuts out the text after "type=", which is five characters long. This works because type is the
  // last parameter of the URL: "...&type=3" gives "3".
  std::vector<std::string> NoticeTypes() {
    std::vector<std::string> types;
    for (const auto& r : Sent("api-business/wx/sendTemplate")) {
      types.push_back(r.request.url.substr(r.request.url.rfind("type=") + 5));
    }
    return types;
  }
};

TEST_F(PollTest, OneRequestASecondWithTheWireFormAndNoWaitingForAnswers) {
  poll_answer = FakeResponse::Never();
  StartPolling();
  // Polls leave at 0, 1, 2, 3 and 4 s, which makes five although none was answered.
  engine().Advance(4.5);
  const auto polls = Sent("api-business/wx/gameuserinfo");
  ASSERT_EQ(polls.size(), 5u);
  EXPECT_EQ(polls[0].request.url, std::string(testing::kTestServer) +
                                      "api-business/wx/gameuserinfo?device=" +
                                      GameNetwork::GetMacAddress());
  EXPECT_EQ(polls[0].request.method, engine::HttpMethod::kPost);
  EXPECT_EQ(polls[0].request.answer_timeout_ms, 4000);
  EXPECT_FALSE(polls[0].request.use_cache);
  EXPECT_NEAR(polls[4].sent_at - polls[0].sent_at, 4.0, 0.05);
}

// The 4 s count the answer once the connection stands; a slow connection does not eat them.
TEST_F(PollTest, TheAnswerTimeCountsFromTheConnection) {
  // Both times count from the send, and the wait after connecting decides: 6.5 - 3.0 = 3.5 s and
  // 4.4 - 0.5 = 3.9 s are in time, while 4.6 - 0.5 and 4.1 - 0.0 are both 4.1 s and too late.
  struct Case {
    double connecting;
    double answered;
    bool counts;
  } cases[] = {{3.0, 6.5, true}, {0.5, 4.4, true}, {0.5, 4.6, false}, {0.0, 4.1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answered);
    GoToScene("Main");
    network->StopAllRoutines();
    // Left true by the case before, the flag would make a dropped answer look counted.
    JoystickInput::isShowHelp = false;
    poll_answer = FakeResponse::Ok("{\"code\":1}").ConnectingFor(c.connecting).After(c.answered);
    StartPolling();
    network->StopAllRoutines();  // one poll only; its answer still comes
    engine().Advance(8);
    EXPECT_EQ(JoystickInput::isShowHelp, c.counts);
  }
}

// Answers longer than what their kind carries count as not finished: no crash, no stall.
TEST_F(PollTest, OversizedAnswersAreIgnored) {
  engine::testing::LogCapture log;
  // The nickname alone is 102400 characters. Had the body been taken, code 0 would have loaded
  // "Game" and set the nickname.
  AnswerPolls("{\"code\":0,\"result\":{\"nickname\":\"" + std::string(100 << 10, 'x') + "\"}}");
  StartPolling();
  engine().Advance(3);
  EXPECT_EQ(engine().ActiveSceneName(), "Main");
  EXPECT_TRUE(GameNetwork::nickname.empty());
}

TEST_F(PollTest, AnswersThatAreNotSessionAnswersNeverStopTheChain) {
  const FakeResponse answers[] = {
      FakeResponse::Ok("<html>garbage"),
      FakeResponse::Ok(""),
      FakeResponse::Ok("   "),
      FakeResponse::Ok("{\"code\":\"x\"}"),
      FakeResponse::Ok("{\"code\":1.5}"),
      FakeResponse::Ok("[1,2]"),
      FakeResponse::Ok("{\"code\":0,\"result\":"),         // cut off
      FakeResponse::Never(),                                // beyond the 4 s timeout
      FakeResponse::Error(TransportOutcome::kConnectionError),
      FakeResponse::Ok("{\"code\":0,\"result\":{\"nickname\":" + std::string(100000, '[') +
                       std::string(100000, ']') + "}}"),   // nested far too deep
      FakeResponse::Status(500, "{\"code\":1}").After(0.2),  // a finished 500 counts
  };
  engine::testing::LogCapture log;
  for (const auto& answer : answers) {
    // Each entry serves one poll, so the eleven are used up by the poll at 10 s and the 15 s below
    // cover them all.
    net().RespondOnce(std::string(testing::kTestServer) + "api-business/wx/gameuserinfo?device=" +
                          GameNetwork::GetMacAddress(),
                      answer);
  }
  StartPolling();
  engine().Advance(15);
  EXPECT_GE(Sent("api-business/wx/gameuserinfo").size(), 15u);
  EXPECT_EQ(engine().ActiveSceneName(), "Main");
  EXPECT_TRUE(log.Contains(engine::LogType::kWarning, "JSON解析错误: "));
  EXPECT_TRUE(JoystickInput::isShowHelp);  // the 500 page held a valid no-session answer
}

TEST_F(PollTest, CodeTakesTheSameIntegerFormsAsTheOtherIntegerReads) {
  for (const char* code : {"\" 1 \"", "\"+1\"", "1"}) {
    SCOPED_TRACE(code);
    // Flag and chain both carry over from the case before: without the reset the check would pass
    // on the old result, and without the stop StartPolling would return at once.
    JoystickInput::isShowHelp = false;
    network->StopAllRoutines();
    AnswerPolls(std::string("{\"code\":") + code + "}");
    StartPolling();
    engine().RunFrames(3);
    EXPECT_TRUE(JoystickInput::isShowHelp);
  }
}

TEST_F(PollTest, NoSessionAnswers) {
  AnswerPolls("{\"code\":1}");
  StartPolling();
  engine().Advance(3);
  EXPECT_TRUE(JoystickInput::isShowHelp);  // in "Main" that is all
  EXPECT_EQ(engine().ActiveSceneName(), "Main");
  EXPECT_TRUE(Sent("api-business/wx/sendTemplate").empty());

  GoToScene("Welcome");
  engine().Advance(1.1);
  EXPECT_EQ(engine().ActiveSceneName(), "Main");
  EXPECT_EQ(NoticeTypes(), std::vector<std::string>{"1"});
}

TEST_F(PollTest, TheSeventhNoSessionAnswerInGameLeadsToMainOrTheFirstWithTheDialogOpen) {
  poll_answer = FakeResponse::Never();
  StartPolling();
  GoToScene("Game");
  AnswerPolls("{\"code\":\"1\"}");
  // Six answers leave the count at 6. The limit is tested before counting, so the seventh is the
  // first to find more than 5.
  engine().Advance(6);
  EXPECT_EQ(engine().ActiveSceneName(), "Game");
  EXPECT_EQ(network->ExitAnswers(), 6);
  engine().Advance(1);
  EXPECT_EQ(engine().ActiveSceneName(), "Main");
  EXPECT_EQ(network->ExitAnswers(), 0);

  GoToScene("Game");
  // The count is 0 again here, so it is the open dialog alone that makes the first answer leave.
  Panel()->ExitDialog->SetActive(true);
  engine().Advance(1.1);
  EXPECT_EQ(engine().ActiveSceneName(), "Main");
}

TEST_F(PollTest, ASessionOutsideGameSendsNoticeZeroAndLoadsGame) {
  GoToScene("browse");
  AnswerPolls(SessionAnswer(Now() + 600));
  StartPolling();
  engine().RunFrames(3);
  EXPECT_EQ(engine().ActiveSceneName(), "Game");
  EXPECT_EQ(GameNetwork::nickname, "Ann");
  EXPECT_EQ(network->BeginTime(), "2026-01-01 10:00");
  ASSERT_EQ(NoticeTypes(), std::vector<std::string>{"0"});
  const std::string url = Sent("api-business/wx/sendTemplate")[0].request.url;
  EXPECT_NE(url.find("sendTemplate?appid=oid-1&device=" + GameNetwork::GetMacAddress() +
                     "&name=Ann&time="),
            std::string::npos);
}

// The poll does not wait for answers: a slow network can hand over several at once, and a
// player is told of the session's start once, with one load of "Game".
TEST_F(PollTest, SessionAnswersReleasedTogetherNotifyAndLoadOnce) {
  GoToScene("browse");
  const std::string poll_url = std::string(testing::kTestServer) +
                               "api-business/wx/gameuserinfo?device=" + GameNetwork::GetMacAddress();
  // Four polls a second apart whose answers all arrive 3.5 s after the first went out.
  for (int i = 0; i < 4; ++i) {
    net().RespondOnce(poll_url, FakeResponse::Ok(SessionAnswer(Now() + 600)).After(3.5 - i));
  }
  poll_answer = FakeResponse::Never();
  StartPolling();
  engine().Advance(3.4);
  EXPECT_EQ(Sent("api-business/wx/gameuserinfo").size(), 4u);
  EXPECT_TRUE(NoticeTypes().empty());

  auto loads = std::make_shared<int>(0);  // the hook outlives the test body
  engine().AddFrameHook(engine::Engine::Hook::kSceneChange, [loads] { ++*loads; });
  engine().Advance(1);
  EXPECT_EQ(engine().ActiveSceneName(), "Game");
  EXPECT_EQ(NoticeTypes(), std::vector<std::string>{"0"});
  EXPECT_EQ(*loads, 1);
}

TEST_F(PollTest, SessionFieldsAreReadAsTheBackendGivesThem) {
  struct Case {
    std::string result_json;
    int64_t end_time;
    std::string nickname;
  } cases[] = {
      {R"("endTime":1767225999999,"nickname":"Bo")", 0, "Bo"},        // milliseconds: not int32
      {R"("endTime":"12ab","nickname":"Bo")", 0, "Bo"},
      {R"("endTime":"1767230000","nickname":"  Bo & #1 ")", 1767230000, "  Bo & #1 "},
      // The integer forms every other integer read takes: white space around, a sign.
      {R"("endTime":" +1767230000 ","nickname":"Bo")", 1767230000, "Bo"},
  };
  for (const Case& c : cases) {
    GoToScene("browse");  // outside "Game" a session answer sends notice 0 with the name
    AnswerPolls(R"({"code":0,"result":{"begintime":"b","headimgurl":"h","openid":"o","isKill":false,)" +
                c.result_json + "}}");
    network->StartGetRemoteServerGameuserinfo();
    engine().RunFrames(2);
    EXPECT_EQ(network->EndTime(), c.end_time) << c.result_json;
    EXPECT_EQ(GameNetwork::nickname, c.nickname) << c.result_json;
    network->StopAllRoutines();
  }
  // A nickname that is the device id names the anonymous player by id and business id.
  GameNetwork::GetBusinessid();
  AnswerPolls(R"({"code":0,"result":{"begintime":"b","headimgurl":"h","openid":"o","isKill":"no",)"
              R"("endTime":0,"id":"57","nickname":" )" + GameNetwork::GetMacAddress() + R"( "}})");
  StartPolling();
  engine().RunFrames(2);
  // Made of id "57", a dash and business id -16. The spaces around the device id do not matter, as
  // the comparison trims them.
  EXPECT_EQ(GameNetwork::nickname, "57--16");
  // The nickname with "&" and "#" reached the notice as one value.
  bool found = false;
  for (const auto& r : Sent("api-business/wx/sendTemplate")) {
    // The leading and trailing spaces are still there as %20, so the stored name was not trimmed.
    // Unencoded, "&" would end the value early and "#" would end the query.
    found |= r.request.url.find("&name=%20%20Bo%20%26%20%231%20&") != std::string::npos;
  }
  EXPECT_TRUE(found);
}

TEST_F(PollTest, WarningsAndNoticesFollowTheRemainingTime) {
  // Each poll answer ends the session `left` seconds after the moment the poll is sent; the
  // clock is put just past a whole second then, so the answer (a frame later) sees exactly
  // `left` seconds remaining.
  int64_t left = 0;
  // Notice 3 carries this backend number instead of the device id.
  GameNetwork::deviceid = "1001";
  poll_answer.reset();
  net().RespondWith([&](const engine::TransportRequest& r) -> std::optional<FakeResponse> {
    if (r.url.find("gameuserinfo") == std::string::npos || left == 0) return std::nullopt;
    engine::VirtualClock* clock = engine().virtual_clock();
    clock->SetUnixTime(std::floor(clock->UnixTime()) + 0.1);
    return FakeResponse::Ok(SessionAnswer(Now() + left));
  });
  StartPolling();
  GoToScene("Game");
  // Drops what the start and the scene change recorded, so the counts below begin at nothing.
  engine::AudioJournal::Clear();
  net().ClearLog();
  auto poll_with = [&](int64_t seconds_left) {
    left = seconds_left;
    engine().Advance(1);
  };
  // No warning has been given yet, so at 200 there is nothing to re-arm and notice 0 is not sent.
  poll_with(200);
  EXPECT_TRUE(Warnings().empty());
  EXPECT_TRUE(NoticeTypes().empty());
  poll_with(179);
  EXPECT_EQ(Warnings(), std::vector<std::string>{"warning1"});
  EXPECT_EQ(NoticeTypes(), std::vector<std::string>{"3"});
  const std::string notice3 = Sent("api-business/wx/sendTemplate")[0].request.url;
  // For type 3 the name field carries the begin time, percent-encoded.
  EXPECT_NE(notice3.find("&device=1001&name=2026-01-01%2010%3A00&time="), std::string::npos);
  poll_with(100);
  EXPECT_EQ(Warnings().size(), 1u);
  poll_with(59);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"warning1", "warning0"}));
  // The warnings need more than 30 seconds left, so exactly 30 adds neither a clip nor a notice.
  poll_with(30);
  EXPECT_EQ(Warnings().size(), 2u);
  EXPECT_EQ(NoticeTypes().size(), 1u);
  poll_with(180);  // time added: notice 0 and both warnings re-armed
  EXPECT_EQ(NoticeTypes(), (std::vector<std::string>{"3", "0"}));
  EXPECT_FALSE(network->WarnedThreeMinutes());
  EXPECT_FALSE(network->WarnedOneMinute());
  poll_with(45);  // both warnings in one go
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"warning1", "warning0", "warning1", "warning0"}));
}

TEST_F(PollTest, RemoteStopIsAcknowledgedCancelledAndRestarts) {
  // isKill is read as text without regard to case, so the string and the JSON boolean must both
  // stop the kiosk.
  for (const char* kill : {"\"TRUE\"", "true"}) {
    SCOPED_TRACE(kill);
    net().ClearLog();
    // Without answers no stop can arrive before the scene is "Game" and the restart count is
    // taken.
    poll_answer = FakeResponse::Never();
    network->StopAllRoutines();
    StartPolling();
    GoToScene("Game");
    const size_t restarts = host->CallsOf("restartApplication").size();
    AnswerPolls(SessionAnswer(Now() + 600, std::string(",\"isKill\":") + kill));
    engine().Advance(1);
    const auto acks = Sent("api-business/wx/setkill");
    // At least one, as a further poll answer repeats the stop and is acknowledged again.
    ASSERT_GE(acks.size(), 1u);
    EXPECT_EQ(acks[0].request.url, std::string(testing::kTestServer) +
                                       "api-business/wx/setkill?device=" +
                                       GameNetwork::GetMacAddress() + "&isKill=false");
    EXPECT_EQ(acks[0].request.answer_timeout_ms, 4000);
    EXPECT_GE(Sent("api-business/wx/cancellation").size(), 1u);
    EXPECT_GT(host->CallsOf("restartApplication").size(), restarts);
  }
}

TEST_F(PollTest, SixtyOneOfflineCyclesAskForOneRestart) {
  StartPolling();
  engine().reachability().SetOverride(engine::ReachabilityOverride::kUnreachable);
  // The poll at 0 s was online; those at 1 to 30 s make 30 offline cycles.
  engine().Advance(30.5);
  engine().reachability().SetOverride(engine::ReachabilityOverride::kReachable);
  engine().Advance(1);  // one online cycle resets the count
  engine().reachability().SetOverride(engine::ReachabilityOverride::kUnreachable);
  // Sixty more cycles. Had the online one not reset the count, 30 + 60 would have passed 61 by
  // now.
  engine().Advance(60);
  EXPECT_TRUE(host->CallsOf("restartApplication").empty());
  EXPECT_EQ(network->OfflineCycles(), 60);
  engine().Advance(1);
  EXPECT_EQ(host->CallsOf("restartApplication").size(), 1u);
  EXPECT_EQ(network->OfflineCycles(), 0);
}

TEST_F(PollTest, UnansweredNoticesAreResentAfterGrowingWaitsOneChainAtATime) {
  GoToScene("browse");
  // Shared with the handler by reference and counted down per notice: three connection errors,
  // then a finished answer.
  int failures = 3;
  net().RespondWith([&](const engine::TransportRequest& r) -> std::optional<FakeResponse> {
    if (r.url.find("sendTemplate") == std::string::npos) return std::nullopt;
    if (failures-- > 0) return FakeResponse::Error(TransportOutcome::kConnectionError);
    return FakeResponse::Ok("{\"errcode\":0}");
  });
  AnswerPolls(SessionAnswer(Now() + 600));
  StartPolling();
  // The sends fall at about 0, 1, 3 and 7 s, so 10 s hold them all and leave room to show that no
  // fifth follows.
  engine().Advance(10);
  const auto sent = Sent("api-business/wx/sendTemplate");
  ASSERT_EQ(sent.size(), 4u);  // the first send and three resends, then it went through
  // Waits of 1 s, 2 s and 4 s between them.
  EXPECT_NEAR(sent[1].sent_at - sent[0].sent_at, 1.0, 0.1);
  EXPECT_NEAR(sent[2].sent_at - sent[1].sent_at, 2.0, 0.1);
  EXPECT_NEAR(sent[3].sent_at - sent[2].sent_at, 4.0, 0.1);

  // A backend that never answers a notice: a few resends a minute, never one per frame.
  GoToScene("browse");
  network->StopAllRoutines();
  net().ClearLog();
  net().RespondWith([&](const engine::TransportRequest& r) -> std::optional<FakeResponse> {
    if (r.url.find("sendTemplate") == std::string::npos) return std::nullopt;
    return FakeResponse::Error(TransportOutcome::kConnectionError);
  });
  StartPolling();
  engine().Advance(300);
  // Waits that keep doubling from 1 s would put sends at 0, 1, 3, 7, 15, 31, 63, 127 and 255 s,
  // nine in all and inside both bounds; a resend every second would give about 300.
  EXPECT_LE(Sent("api-business/wx/sendTemplate").size(), 12u);
  EXPECT_GE(Sent("api-business/wx/sendTemplate").size(), 5u);

  // openid blank and backend number "0": no notice at all.
  GoToScene("browse");
  network->StopAllRoutines();
  net().ClearLog();
  // Trims to "0". Together with the blank openid in the answer below it silences the notices;
  // either one alone would not.
  GameNetwork::deviceid = " 0 ";
  AnswerPolls(R"({"code":0,"result":{"begintime":"b","headimgurl":"h","nickname":"n","openid":" ",)"
              R"("endTime":0,"isKill":false}})");
  StartPolling();
  engine().RunFrames(3);
  EXPECT_EQ(engine().ActiveSceneName(), "Game");
  EXPECT_TRUE(Sent("api-business/wx/sendTemplate").empty());
}

TEST_F(PollTest, SessionOverWhileOfflineInGameEndsLocally) {
  AnswerPolls(SessionAnswer(Now() + 5));
  StartPolling();
  GoToScene("Game");
  engine().Advance(1);
  EXPECT_EQ(network->EndTime() > 0, true);
  engine().reachability().SetOverride(engine::ReachabilityOverride::kUnreachable);
  // Takes the clock past the session's end, with room to spare: a FluencyControl look that comes
  // too early does nothing, and the next poll cycle in "Game" starts another.
  engine().Advance(8);
  EXPECT_EQ(engine().ActiveSceneName(), "Main");
  EXPECT_TRUE(GameNetwork::isResertSystem);
  EXPECT_GT(network->EndTime(), 0);  // ended locally: no notice, end time kept
}

// An answer whose first element lacks a key fails after its build and its media queue were
// started; the good answer that follows arrives while that build still runs.
TEST_F(PollTest, OverlappingCatalogueAnswersBuildOneListAndStartOnePollChain) {
  nlohmann::json good = testing::CatalogueJson(2000);
  for (auto& game : good) {
    // Blank previews leave no videos to fetch, so downloads do not hold back the start of the poll
    // chain.
    game["gamevideo"] = "";
    game["smallgamevideo"] = "";
  }
  nlohmann::json broken = good;
  broken[0].erase("tel");
  AnswerPolls("{\"code\":1}");
  const std::string url = std::string(testing::kTestServer) + "api-business/wx/gameinfo?device=" +
                          GameNetwork::GetMacAddress();
  // Serves the first request only; the retry a second later gets the good catalogue set below.
  net().RespondOnce(url, FakeResponse::Ok(broken.dump()));
  catalogue_answer = FakeResponse::Ok(good.dump());
  // Drops the scheduled call, so the first request is the one made by hand and the count of two
  // below holds.
  network->CancelInvoke("GetGameInfo");
  network->CallMethod("GetGameInfo");
  engine().Advance(1.5);  // the retry goes out after 1 s; 2000 games take 100 frames
  ASSERT_EQ(Sent("api-business/wx/gameinfo").size(), 2u);
  EXPECT_TRUE(GameNetwork::myCustomGameTypeList.empty()) << "the first build was stopped";
  engine().Advance(5);
  EXPECT_EQ(network->AllGames().size(), 2000u);
  size_t listed = 0;
  for (const auto& [key, list] : GameNetwork::myCustomGameTypeList) listed += list->size();
  EXPECT_EQ(listed, 2000u);  // each game in its one category

  net().ClearLog();
  engine().Advance(10);
  // One chain gives about 10 polls in 10 s; a second one beside it would give about 20.
  EXPECT_NEAR(static_cast<double>(Sent("api-business/wx/gameuserinfo").size()), 10.0, 1.0);
}

}  // namespace
}  // namespace kiosk
