#include "engine/core/symbol_table.h"

#include <elf.h>
#include <errno.h>
#include <link.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

using Sym = ElfW(Sym);
using Dyn = ElfW(Dyn);

// A dynamic-section pointer: the loader relocates most of them in place, the kernel's own
// object it maps for fast system calls is left as linked.
uintptr_t DynamicPointer(uintptr_t value, uintptr_t base) {
  return value < base ? value + base : value;
}

// Number of symbols covered by a GNU hash section: one past the highest index any chain
// reaches.
size_t GnuHashSymbolCount(const uint32_t* table) {
  const uint32_t buckets = table[0];
  const uint32_t first = table[1];
  const uint32_t bloom_words = table[2];
  const auto* bloom = reinterpret_cast<const ElfW(Addr)*>(table + 4);
  const auto* bucket = reinterpret_cast<const uint32_t*>(bloom + bloom_words);
  const uint32_t* chain = bucket + buckets;
  uint32_t last = 0;
  for (uint32_t i = 0; i < buckets; ++i) last = std::max(last, bucket[i]);
  if (last < first) return first;
  while ((chain[last - first] & 1u) == 0) ++last;
  return last + 1;
}

unsigned long long UnloadsSoFar() {
  unsigned long long unloads = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t size, void* data) {
        if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs) {
          *static_cast<unsigned long long*>(data) = info->dlpi_subs;
        }
        return 1;  // every entry carries the same counters
      },
      &unloads);
  return unloads;
}

}  // namespace

const SymbolTable& SymbolTable::Loaded() {
  static const SymbolTable* table = new SymbolTable;  // never freed: traces may be taken at exit
  return *table;
}

namespace {

// An object's dynamic symbol table, read in a second pass once all are counted.
struct SymbolSource {
  uintptr_t base = 0;
  const Sym* symbols = nullptr;
  const char* strings = nullptr;
  size_t count = 0;
};

}  // namespace

SymbolTable::SymbolTable() {
  unloads_ = UnloadsSoFar();
  // The table is made in one allocation of its final size: growing it step by step would leave
  // freed blocks of every size behind in the heap the engine then fills, at its cost.
  struct Context {
    SymbolTable* self;
    std::vector<SymbolSource> sources;
  } context{this, {}};
  constexpr size_t kObjectsExpected = 128;
  context.sources.reserve(kObjectsExpected);
  modules_.reserve(kObjectsExpected);
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto& context = *static_cast<Context*>(data);
        Module module;
        module.base = info->dlpi_addr;
        module.begin = UINTPTR_MAX;
        const Dyn* dynamic = nullptr;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& header = info->dlpi_phdr[i];
          if (header.p_type == PT_LOAD) {
            module.begin = std::min<uintptr_t>(module.begin, module.base + header.p_vaddr);
            module.end = std::max<uintptr_t>(module.end, module.base + header.p_vaddr + header.p_memsz);
          } else if (header.p_type == PT_DYNAMIC) {
            dynamic = reinterpret_cast<const Dyn*>(module.base + header.p_vaddr);
          }
        }
        if (module.begin >= module.end) return 0;
        const char* name = info->dlpi_name;
        module.path = name != nullptr && name[0] != '\0' ? name : program_invocation_name;

        SymbolSource source{module.base, nullptr, nullptr, 0};
        for (const Dyn* entry = dynamic; entry != nullptr && entry->d_tag != DT_NULL; ++entry) {
          const uintptr_t pointer = DynamicPointer(entry->d_un.d_ptr, module.base);
          switch (entry->d_tag) {
            case DT_SYMTAB: source.symbols = reinterpret_cast<const Sym*>(pointer); break;
            case DT_STRTAB: source.strings = reinterpret_cast<const char*>(pointer); break;
            case DT_HASH: source.count = reinterpret_cast<const uint32_t*>(pointer)[1]; break;
            case DT_GNU_HASH:
              if (source.count == 0) {
                source.count = GnuHashSymbolCount(reinterpret_cast<const uint32_t*>(pointer));
              }
              break;
            default: break;
          }
        }
        if (source.symbols != nullptr && source.strings != nullptr) context.sources.push_back(source);
        context.self->modules_.push_back(std::move(module));
        return 0;
      },
      &context);

  size_t total = 0;
  for (const SymbolSource& source : context.sources) total += source.count;
  symbols_.reserve(total);
  for (const SymbolSource& source : context.sources) {
    for (size_t i = 0; i < source.count; ++i) {
      const Sym& symbol = source.symbols[i];
      const unsigned type = symbol.st_info & 0xfu;  // the symbol type, in either ELF class
      // As the loader's own address look-up counts them: defined, not thread-local, not
      // absolute, and with a size (a size of 0 would only match its very first byte).
      if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx == SHN_ABS || type == STT_TLS ||
          symbol.st_value == 0 || symbol.st_size == 0) {
        continue;
      }
      symbols_.push_back({source.base + symbol.st_value, symbol.st_size,
                          source.strings + symbol.st_name, symbols_.size()});
    }
  }
  std::sort(modules_.begin(), modules_.end(),
            [](const Module& a, const Module& b) { return a.begin < b.begin; });
  std::sort(symbols_.begin(), symbols_.end(), [](const Symbol& a, const Symbol& b) {
    return a.start != b.start ? a.start < b.start : a.order < b.order;
  });
}

bool SymbolTable::StillValid() const { return UnloadsSoFar() == unloads_; }

std::optional<SymbolMatch> SymbolTable::Find(const void* address) const {
  const auto at = reinterpret_cast<uintptr_t>(address);
  auto module = std::upper_bound(modules_.begin(), modules_.end(), at,
                                 [](uintptr_t value, const Module& m) { return value < m.begin; });
  if (module == modules_.begin()) return std::nullopt;
  --module;
  if (at >= module->end) return std::nullopt;

  SymbolMatch match{module->path, {}, at - module->base};
  // The symbol with the highest start that holds the address; a few steps back at most, as
  // only aliases and nested pieces share addresses.
  auto symbol = std::upper_bound(symbols_.begin(), symbols_.end(), at,
                                 [](uintptr_t value, const Symbol& s) { return value < s.start; });
  constexpr int kStepsBack = 64;
  for (int step = 0; step < kStepsBack && symbol != symbols_.begin(); ++step) {
    --symbol;
    if (symbol->start < module->begin) break;
    if (at < symbol->start + symbol->size) {
      // Of the aliases at this start that hold the address, the loader names the first.
      for (auto alias = symbol; alias != symbols_.begin() && (alias - 1)->start == symbol->start;) {
        --alias;
        if (at < alias->start + alias->size) symbol = alias;
      }
      match.mangled = symbol->name;
      match.offset = at - symbol->start;
      break;
    }
  }
  return match;
}

}  // namespace engine
