/*
 * Exercises HttpClient against a fake transport on virtual engine time, so timeouts and delays
 * pass without real waiting. A test usually scripts an answer for a URL, posts through the client,
 * then advances the engine, which is when handlers run. The handlers append to one shared list in
 * the fixture, and the tests judge the client by that list and by the fake's log of requests.
 * Nothing may be expected in the list before the engine has been advanced.
 */
#include "engine/net/http_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/test_engine.h"

namespace engine {
namespace {

using std::chrono::seconds;
using testing::FakeResponse;

constexpr char kPoll[] = "https://backend.example/api-business/wx/gameuserinfo?device=abc";

struct Answer {
  HttpRequestState state;
  std::string body;
  int code;
};

// The client is built on the fixture's engine, mostly as a temporary that is gone by the end of
// the statement; the requests must still be answered after that.
class HttpClientTest : public ::testing::Test {
 protected:
  Engine& engine() { return *test_engine_; }
  testing::FakeTransport& net() { return test_engine_.fake_transport(); }
  // Each handler captures the fixture and appends to the same vector, so the order of answers_ is
  // the order of the calls, and its size also reveals a handler that ran twice.
  HttpClient::Handler Record() {
    return [this](HttpRequestState state, std::string body, int code) {
      answers_.push_back({state, std::move(body), code});
    };
  }

  testing::TestEngine test_engine_;
  std::vector<Answer> answers_;
};

TEST_F(HttpClientTest, PostsAnEmptyBodyWithItsTimeoutAndCacheSwitch) {
  HttpClient(engine()).PostAsync(kPoll, seconds(4), false, Record());
  HttpClient(engine()).PostAsync("https://backend.example/other", seconds(5), true, Record());
  ASSERT_EQ(net().Requests().size(), 2u);
  // Taken after both posts, so the log does not grow while this reference is held.
  const TransportRequest& poll = net().Requests()[0].request;
  EXPECT_EQ(poll.method, HttpMethod::kPost);
  EXPECT_EQ(poll.url, kPoll);
  EXPECT_TRUE(poll.body.empty());
  EXPECT_TRUE(poll.headers.empty());
  // The client takes milliseconds, so seconds(4) converts without loss to 4000.
  EXPECT_EQ(poll.timeout_ms, 4000);
  EXPECT_FALSE(poll.use_cache);
  EXPECT_EQ(net().Requests()[1].request.timeout_ms, 5000);
  EXPECT_TRUE(net().Requests()[1].request.use_cache);
  EXPECT_TRUE(answers_.empty());  // nothing inside the send call
}

TEST_F(HttpClientTest, AnyCompleteResponseIsFinishedAndFailuresHaveTheirState) {
  struct Case {
    const char* name;
    FakeResponse answer;
    HttpRequestState state;
    int code;
  };
  const Case cases[] = {
      {"200", FakeResponse::Ok("{\"code\":0}"), HttpRequestState::kFinished, 200},
      {"500", FakeResponse::Status(500, "server error"), HttpRequestState::kFinished, 500},
      {"404", FakeResponse::Status(404, ""), HttpRequestState::kFinished, 404},
      {"refused", FakeResponse::Error(TransportOutcome::kConnectionError),
       HttpRequestState::kError, 0},
      {"no connection in time", FakeResponse::Error(TransportOutcome::kConnectionTimedOut),
       HttpRequestState::kConnectionTimedOut, 0},
      {"aborted", FakeResponse::Error(TransportOutcome::kAborted), HttpRequestState::kAborted, 0},
      {"answer after the limit", FakeResponse::Ok("late").After(4.5), HttpRequestState::kTimedOut,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture; without this the size check below would count the answers of
    // earlier cases.
    answers_.clear();
    net().Respond(kPoll, c.answer);
    HttpClient(engine()).PostAsync(kPoll, seconds(4), false, Record());
    // Five seconds pass both the 4 s limit and the late answer due at 4.5 s. In that case the
    // timeout must be the single call, with the answer half a second later adding nothing.
    engine().Advance(5);
    ASSERT_EQ(answers_.size(), 1u);
    EXPECT_EQ(answers_[0].state, c.state);
    EXPECT_EQ(answers_[0].code, c.code);
    if (c.state == HttpRequestState::kFinished) {
      EXPECT_EQ(answers_[0].body, c.answer.body);
    }
  }
}

TEST_F(HttpClientTest, TimeoutFiresAtTheLimitOnEngineTime) {
  net().Respond(kPoll, FakeResponse::Never());
  HttpClient(engine()).PostAsync(kPoll, seconds(4), false, Record());
  engine().Advance(3.9);
  EXPECT_TRUE(answers_.empty());
  engine().Advance(0.2);
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_EQ(answers_[0].state, HttpRequestState::kTimedOut);
}

// The delays deliberately disagree with the sending order: requests 1, 2, 3 are answered after
// 0.3, 0.1 and 0.2 s, so the bodies must come as 2, 3, 1.
TEST_F(HttpClientTest, OverlappingAnswersAreHandledInArrivalOrder) {
  const std::string base = "https://backend.example/r";
  net().Respond(base + "1", FakeResponse::Ok("1").After(0.3));
  net().Respond(base + "2", FakeResponse::Ok("2").After(0.1));
  net().Respond(base + "3", FakeResponse::Ok("3").After(0.2));
  for (const char* n : {"1", "2", "3"}) {
    HttpClient(engine()).PostAsync(base + n, seconds(5), true, Record());
  }
  engine().Advance(1);
  ASSERT_EQ(answers_.size(), 3u);
  EXPECT_EQ(answers_[0].body, "2");
  EXPECT_EQ(answers_[1].body, "3");
  EXPECT_EQ(answers_[2].body, "1");
}

// Covers three owners: one deleted well before the answer, one whose destruction is only pending
// when it arrives, and one that stays. The frame counts below tie the 0.5 s delay to frame 15,
// which means frames of 1/30 s; another frame length needs other counts.
TEST_F(HttpClientTest, HandlerOfAGoneOwnerIsDropped) {
  net().Respond(kPoll, FakeResponse::Ok("x").After(0.5));
  GameObject* gone = engine().CreateObject("gone");
  GameObject* going = engine().CreateObject("going");
  GameObject* stays = engine().CreateObject("stays");
  Component* gone_owner = gone->AddComponent<Component>();
  Component* going_owner = going->AddComponent<Component>();
  Component* staying_owner = stays->AddComponent<Component>();
  HttpClient client(engine());
  client.PostAsync(kPoll, seconds(4), false, Record(), gone_owner->GetWeakRef());
  client.PostAsync(kPoll, seconds(4), false, Record(), going_owner->GetWeakRef());
  client.PostAsync(kPoll, seconds(4), false, Record(), staying_owner->GetWeakRef());
  engine().Destroy(gone);
  engine().RunFrames(14);  // deleted at the end of the first; the answers are due in frame 15
  engine().Destroy(going);  // still pending when frame 15 hands the answers over
  engine().RunFrames(1);
  // Runs on past the due frame, so a handler called late for either lost owner would also be
  // counted.
  engine().Advance(1);
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_EQ(answers_[0].state, HttpRequestState::kFinished);
}

// The answer is due at 0.2 s and the engine runs for 1 s, so an empty list means the handler was
// dropped, not that the answer was still on its way.
TEST_F(HttpClientTest, CancelledRequestNeverCallsItsHandler) {
  net().Respond(kPoll, FakeResponse::Ok("x").After(0.2));
  HttpClient client(engine());
  const TransportRequestId id = client.PostAsync(kPoll, seconds(4), false, Record());
  client.Cancel(id);
  engine().Advance(1);
  EXPECT_TRUE(answers_.empty());
  // Transport::Cancel aborts a transfer only if its callback was still registered, so this shows
  // that the cancel reached the transport and did more than silence the handler.
  EXPECT_TRUE(net().Requests()[0].cancelled);
}

TEST_F(HttpClientTest, EngineRestartDropsAnswersInFlight) {
  net().Respond(kPoll, FakeResponse::Ok("x").After(0.2));
  HttpClient(engine()).PostAsync(kPoll, seconds(4), false, Record());
  Engine& restarted = test_engine_.Restart();
  restarted.Advance(1);
  EXPECT_TRUE(answers_.empty());
  // The second post proves that the restarted engine delivers at all. A count of exactly 1 then
  // rules out the old answer turning up late beside the new one.
  HttpClient(restarted).PostAsync(kPoll, seconds(4), false, Record());
  restarted.Advance(1);
  EXPECT_EQ(answers_.size(), 1u);
}

}  // namespace
}  // namespace engine
