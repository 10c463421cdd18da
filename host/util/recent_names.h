// Modules hand the host the same constant name strings over and over: a
// lookup remembers where each name it found lives, so that the next lookup of
// the text at that address compares it with the kept name instead of hashing
// it, and a text in memory that cannot change is not even compared, until a
// module is unloaded. The kept names must outlive the entries (map nodes that
// are never erased, or forget() when they are).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// Whether a text can change at its address: a module's read-only data cannot,
// while that module stays loaded.
enum class TextAt : uint8_t { MayChange, Constant };

// Counts the modules unloaded in this process. Once one is, another module
// (a rebuilt one, say) may be mapped where it was and hold other strings of
// the same length at the same addresses: a text known as constant by its
// address is trusted only while this count stays what it was.
namespace detail {
inline std::atomic<uint64_t> modules_unloaded{0};
}
inline uint64_t module_generation() { return detail::modules_unloaded.load(std::memory_order_acquire); }
// Called once a module's memory is given back.
inline void note_module_unloaded() { detail::modules_unloaded.fetch_add(1, std::memory_order_acq_rel); }

// The slot of a small direct-mapped table that remembers things by address.
inline size_t address_slot(const void* address, size_t slots) {
  return size_t((uint64_t(reinterpret_cast<uintptr_t>(address)) * 0x9E3779B97F4A7C15ull) >> 32) % slots;
}

template <class Found, size_t Slots = 256>
class RecentNames {
 public:
  const Found* find(std::string_view name, TextAt text = TextAt::MayChange) {
    Slot& slot = slots_[index(name)];
    if (slot.data != name.data() || !slot.name || slot.name->size() != name.size()) return nullptr;
    const bool trusted = text == TextAt::Constant && slot.constant_since == module_generation();
    if (trusted) return &slot.found;
    if (*slot.name != name) return nullptr;
    if (text == TextAt::Constant) slot.constant_since = module_generation();  // compared: trusted from now on
    return &slot.found;
  }
  void remember(std::string_view name, const std::string& kept_name, Found found, TextAt text = TextAt::MayChange) {
    slots_[index(name)] = {name.data(), &kept_name, found, text == TextAt::Constant ? module_generation() : kNever};
  }
  void forget() { slots_ = {}; }

 private:
  static constexpr uint64_t kNever = ~uint64_t(0);
  struct Slot {
    const char* data = nullptr;
    const std::string* name = nullptr;
    Found found{};
    uint64_t constant_since = kNever;  // the module generation in which the text was seen constant
  };
  static size_t index(std::string_view name) { return address_slot(name.data(), Slots); }
  std::array<Slot, Slots> slots_{};
};

}  // namespace host
