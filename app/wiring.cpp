#include "app/wiring.h"

#include <cxxabi.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "macro/opcodes.h"

// Headless answers mark themselves with a section of this name; the linker
// defines these bounds only when some object brought one.
extern "C" {
[[gnu::weak]] extern const char __start_zvx_headless[];
[[gnu::weak]] extern const char __stop_zvx_headless[];
}

namespace {

// The function symbols of the program's own file, by address.
class SymbolTable {
 public:
  // Only the section headers, the symbol table and its strings are read (a
  // test program's file is mostly debug information), and the symbols are
  // sorted by address: a test program's table holds tens of thousands of
  // functions, and the check looks up every port.
  SymbolTable() {
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    read(fd);
    ::close(fd);
    // Stable: of several names at one address the table's first is found.
    std::stable_sort(symbols_.begin(), symbols_.end(),
                     [](const Symbol& a, const Symbol& b) { return a.value < b.value; });
  }
  std::string lookup(uintptr_t run_address) const {
    const uintptr_t a = run_address - bias();
    const auto it =
        std::lower_bound(symbols_.begin(), symbols_.end(), a, [](const Symbol& s, uintptr_t v) { return s.value < v; });
    return it != symbols_.end() && it->value == a ? demangle(strings_.data() + it->name) : "?";
  }

 private:
  struct Symbol {
    uintptr_t value;
    size_t name;  // offset in strings_
  };

  // `size` bytes at `offset` of the file, whole or not at all.
  static bool read_at(int fd, uint64_t offset, size_t size, void* to) {
    auto* p = static_cast<char*>(to);
    while (size > 0) {
      const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
      if (n <= 0) return false;
      p += n;
      offset += static_cast<uint64_t>(n);
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  void read(int fd) {
    Elf64_Ehdr eh{};
    if (!read_at(fd, 0, sizeof eh, &eh)) return;
    if (std::string_view(reinterpret_cast<const char*>(eh.e_ident), 4) != ELFMAG) return;
    if (eh.e_shentsize != sizeof(Elf64_Shdr)) return;
    std::vector<Elf64_Shdr> sh(eh.e_shnum);
    if (!read_at(fd, eh.e_shoff, sh.size() * sizeof(Elf64_Shdr), sh.data())) return;
    for (const Elf64_Shdr& tab : sh) {
      if (tab.sh_type != SHT_SYMTAB || tab.sh_link >= sh.size()) continue;
      const Elf64_Shdr& strs = sh[tab.sh_link];
      std::vector<Elf64_Sym> syms(tab.sh_size / sizeof(Elf64_Sym));
      strings_.assign(strs.sh_size + 1, '\0');  // ends in a zero whatever the file says
      if (!read_at(fd, tab.sh_offset, syms.size() * sizeof(Elf64_Sym), syms.data()) ||
          !read_at(fd, strs.sh_offset, strs.sh_size, strings_.data())) {
        strings_.clear();
        return;
      }
      for (const Elf64_Sym& sym : syms) {
        if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_name >= strs.sh_size) continue;
        symbols_.push_back({sym.st_value, sym.st_name});
      }
      return;  // a file has one symbol table
    }
  }
  // Where the program was loaded: the first object dl_iterate_phdr visits.
  static uintptr_t bias() {
    uintptr_t b = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
          *static_cast<uintptr_t*>(data) = info->dlpi_addr;
          return 1;
        },
        &b);
    return b;
  }
  static std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && d ? std::string(d.get()) : name;
  }

  std::string strings_;
  std::vector<Symbol> symbols_;
};

// Read once from the program's own file, then only looked up: constant for
// the process.
const SymbolTable& symbols() {
  static const SymbolTable table;
  return table;
}

}  // namespace

std::vector<WiringSlot> opcode_wiring_slots(const OpcodeDispatch& d) {
  std::vector<WiringSlot> slots;
  for (bool ext : {false, true}) {
    const size_t count = ext ? kExtSlots : kMainSlots;
    for (size_t i = 0; i < count; ++i) {
      const OpcodeInfo& info = opcode_info(ext, static_cast<uint8_t>(i));
      if (!opcode_has_function(info)) continue;
      const OpHandler h = (ext ? d.ext : d.main)[i];
      std::string name = (ext ? "ext " : "") + std::to_string(i) + " " + std::string(info.mnemonic);
      slots.push_back({std::move(name), h == op_illegal ? nullptr : reinterpret_cast<const void*>(h)});
    }
  }
  return slots;
}

std::string symbol_for_address(const void* address) { return symbols().lookup(reinterpret_cast<uintptr_t>(address)); }

int wiring_check(std::FILE* out, std::span<const WiringTable> tables) {
  int faults = 0;
  std::fprintf(out, "ports:\n");
  for (size_t i = 0; i < kPortFunctionCount; ++i) {
    const PortFunction& p = kPortFunctions[i];
    std::fprintf(out, "  %-28s %-36s -> %s\n", p.header, p.name, symbol_for_address(p.address).c_str());
  }
  size_t slots = 0;
  for (const WiringTable& t : tables) {
    std::fprintf(out, "table %s:\n", t.name);
    for (const WiringSlot& s : t.slots) {
      ++slots;
      if (!s.address) {
        ++faults;
        std::fprintf(out, "  %-40s EMPTY\n", s.name.c_str());
      } else {
        std::fprintf(out, "  %-40s -> %s\n", s.name.c_str(), symbol_for_address(s.address).c_str());
      }
    }
  }
  if (static_cast<const char*>(__start_zvx_headless) != static_cast<const char*>(__stop_zvx_headless)) {
    ++faults;
    std::fprintf(out, "headless answers are linked into the program\n");
  }
  std::fprintf(out, "%zu port functions, %zu tables with %zu slots, %d faults\n", kPortFunctionCount, tables.size(),
               slots, faults);
  return faults;
}
