// Names for code addresses, for stack traces. The exported symbols of every object loaded when
// the table is made are read once and sorted, so a look-up is a binary search; asking the
// dynamic loader instead scans a whole symbol table per address, which makes the first trace
// from a new call site cost half a millisecond.
//
// Lifetime and threading: Loaded() is made once, on first use, and never changes afterwards;
// any thread may look up in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct SymbolMatch {
  std::string module;    // the object's path (the program's own name for the program)
  std::string mangled;   // empty when no exported symbol holds the address
  uintptr_t offset = 0;  // from the symbol's start; from the object's base when there is no symbol
};

class SymbolTable {
 public:
  // The objects loaded now.
  static const SymbolTable& Loaded();

  // False once an object has been unloaded since the table was made: its names may be gone,
  // so the table must not be used any more.
  bool StillValid() const;

  // Nothing when the address lies in no object the table knows (one loaded after it was made).
  // Only while StillValid().
  std::optional<SymbolMatch> Find(const void* address) const;

  size_t SymbolCount() const { return symbols_.size(); }

 private:
  struct Module {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    uintptr_t base = 0;
    std::string path;
  };
  struct Symbol {
    uintptr_t start = 0;
    uintptr_t size = 0;
    const char* name = nullptr;  // in the object's own string table, mapped while it is loaded
    size_t order = 0;            // place in the object's table: of two aliases the first names
  };

  SymbolTable();

  unsigned long long unloads_ = 0;  // objects unloaded before the table was made
  std::vector<Module> modules_;     // sorted by begin
  std::vector<Symbol> symbols_;  // sorted by start
};

}  // namespace engine
