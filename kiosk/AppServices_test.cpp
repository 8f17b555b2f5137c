/*
 * Tests three kiosk services: the low-memory threshold as a plain function, the property setter
 * through a replaceable static hook, and the UI-thread check through a real component. The
 * component tests run on a test engine and read results back from captured log lines, so each
 * capture is created before the component or call that should log.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/test_engine.h"
#include "kiosk/ANRPreventer.h"
#include "kiosk/HuaweiDebugDisabler.h"
#include "kiosk/MemoryHelper.h"

namespace kiosk {
namespace {

using engine::LogType;
using engine::testing::LogCapture;

TEST(MemoryHelperTest, CriticalBelowTwoHundredMibFree) {
  // 64-bit, so that the products below do not overflow: 60000 * 1048576 is 62,914,560,000.
  constexpr int64_t kMiB = 1048576;
  struct Case {
    int64_t system_mb;
    int64_t used_bytes;
    bool critical;
  };
  // The threshold itself is not critical: 1224 - 1024 leaves exactly 200 MiB and expects false,
  // while one more used byte expects true.
  const Case cases[] = {
      {4096, 1024 * kMiB, false},      // 3 GiB free
      {1224, 1024 * kMiB, false},      // exactly 200 MiB free
      {1224, 1024 * kMiB + 1, true},   // one byte short
      {0, 0, true},                    // memory size unknown
      {65536, 60000 * kMiB, false},    // sizes beyond 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.system_mb) + " MiB, " + std::to_string(c.used_bytes) + " used");
    EXPECT_EQ(MemoryHelper::IsMemoryCritical(c.system_mb, c.used_bytes), c.critical);
  }
}

class HuaweiDebugDisablerTest : public ::testing::Test {
 protected:
  // The hook is static and the tests' lambdas capture the fixture, so it must be cleared before
  // the fixture goes away or a later call would use a dead object.
  void TearDown() override { HuaweiDebugDisabler::setSystemProperty = nullptr; }
  engine::testing::TestEngine test_engine_;
  std::vector<std::pair<std::string, std::string>> set_;
};

TEST_F(HuaweiDebugDisablerTest, SetsTheFivePropertiesInOrderWhenCreated) {
  HuaweiDebugDisabler::setSystemProperty = [this](const std::string& key,
                                                  const std::string& value) {
    set_.emplace_back(key, value);
  };
  LogCapture log;
  test_engine_->CreateObject("Services")->AddComponent<HuaweiDebugDisabler>();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"app.huawei.debug.handled", "true"},
      {"ro.hwfix.ro.process_list", "disabled"},
      {"huawei.system.property.access", "restricted"},
      {"runtime.mmitest.isrunning", "false"},
      {"huawei.test.mode", "disabled"},
  };
  // Vector equality checks the order and the count as well as the pairs.
  EXPECT_EQ(set_, expected);
  EXPECT_TRUE(log.Contains(LogType::kInfo, "已禁用华为调试属性访问"));
}

TEST_F(HuaweiDebugDisablerTest, ARefusingDeviceStopsAtTheFirstPropertyWithOneWarning) {
  HuaweiDebugDisabler::setSystemProperty = [this](const std::string& key, const std::string&) {
    // The key is recorded before the throw, so the size checked below counts attempts, not
    // successes; a second attempt would make it 2.
    set_.emplace_back(key, "");
    throw std::runtime_error("permission denied");
  };
  LogCapture log;
  test_engine_->CreateObject("Services")->AddComponent<HuaweiDebugDisabler>();
  EXPECT_EQ(set_.size(), 1u);
  EXPECT_EQ(log.Count(LogType::kWarning), 1u);
  EXPECT_TRUE(log.Contains(LogType::kWarning, "禁用华为调试属性时发生异常: permission denied"));
  EXPECT_FALSE(log.Contains(LogType::kInfo, "已禁用华为调试属性访问"));
}

TEST(ANRPreventerTest, ReportsOnlyOnTheThreadThatMadeTheLiveComponent) {
  const char* kReport = "检测到潜在ANR：长时间运行的操作在UI线程执行！";
  engine::testing::TestEngine test_engine;
  LogCapture log;
  // With no component registered there is no thread to compare with, so the call must stay silent.
  ANRPreventer::CheckANR();  // none made yet
  EXPECT_EQ(log.Count(LogType::kError, kReport), 0u);

  engine::GameObject* object = test_engine->CreateObject("Services");
  object->AddComponent<ANRPreventer>();
  ANRPreventer::CheckANR();
  EXPECT_EQ(log.Count(LogType::kError, kReport), 1u);
  // Joining first means the other thread's call has finished before the count is read; the count
  // is cumulative, so 1 means nothing was added.
  std::thread([] { ANRPreventer::CheckANR(); }).join();
  EXPECT_EQ(log.Count(LogType::kError, kReport), 1u);

  test_engine->Destroy(object);
  // The component is expected to be gone after this one step; the same thread that was reported
  // above must then no longer match.
  test_engine->Step();
  ANRPreventer::CheckANR();
  EXPECT_EQ(log.Count(LogType::kError, kReport), 1u);
}

}  // namespace
}  // namespace kiosk
