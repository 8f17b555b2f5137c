#include "engine/core/symbol_table.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace engine {

// Exported, so that both the table and the loader can name it.
[[gnu::noinline]] std::vector<void*> SymbolTableTestStack() {
  std::vector<void*> addresses(64);
  addresses.resize(static_cast<size_t>(backtrace(addresses.data(), 64)));
  asm volatile("");
  return addresses;
}

// The table names every address as the loader does: the frames of a real stack (this
// program, the test library, the C++ and C libraries), the starts of a few functions and a
// few bytes into them.
TEST(SymbolTableTest, NamesAddressesAsTheLoaderDoes) {
  std::vector<void*> addresses = SymbolTableTestStack();
  for (void* start : {reinterpret_cast<void*>(&SymbolTableTestStack), reinterpret_cast<void*>(&dladdr),
                      reinterpret_cast<void*>(&backtrace)}) {
    addresses.push_back(start);
    addresses.push_back(static_cast<char*>(start) + 3);
  }
  const SymbolTable& table = SymbolTable::Loaded();
  ASSERT_TRUE(table.StillValid());
  EXPECT_GT(table.SymbolCount(), 1000u);
  int named = 0;
  for (void* address : addresses) {
    Dl_info info{};
    if (dladdr(address, &info) == 0) continue;
    const std::optional<SymbolMatch> match = table.Find(address);
    ASSERT_TRUE(match.has_value()) << address;
    const std::string loader_name = info.dli_sname != nullptr ? info.dli_sname : "";
    EXPECT_EQ(match->mangled, loader_name) << address;
    const auto from = reinterpret_cast<uintptr_t>(info.dli_sname != nullptr ? info.dli_saddr : info.dli_fbase);
    EXPECT_EQ(match->offset, reinterpret_cast<uintptr_t>(address) - from) << loader_name;
    if (!loader_name.empty()) ++named;
  }
  EXPECT_GE(named, 4);
}

TEST(SymbolTableTest, AddressOutsideEveryObjectHasNoMatch) {
  int on_the_stack = 0;
  EXPECT_FALSE(SymbolTable::Loaded().Find(&on_the_stack).has_value());
  EXPECT_FALSE(SymbolTable::Loaded().Find(nullptr).has_value());
}

}  // namespace engine
