#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace ZKR {
namespace Pointers {

// Process-wide register of the smart pointers that live on one device, grouped
// by a key such as a device id. Nothing in this library inserts into it yet;
// it owns every node and bucket array of both levels and frees them at exit.
class SmartPointersRegister {
public:
   using Key = std::int64_t;
   using Entries = std::unordered_set<const void*>;

   void insert(Key key, const void* pointer) { pointers[key].insert(pointer); }

   void remove(Key key, const void* pointer) {
      const auto found = pointers.find(key);
      if (found == pointers.end())
         return;
      found->second.erase(pointer);
      if (found->second.empty())
         pointers.erase(found);
   }

   bool empty() const { return pointers.empty(); }

   std::size_t count(Key key) const {
      const auto found = pointers.find(key);
      return found == pointers.end() ? 0 : found->second.size();
   }

private:
   std::unordered_map<Key, Entries> pointers;
};

} // namespace Pointers
} // namespace ZKR
