#include "oleacc/LresultFromObject.h"

#include <deque>
#include <limits>
#include <mutex>

#include "com/ComErrors.h"

namespace {

struct Kept {
  LRESULT token;
  IUnknown* object;  // one reference
};

struct TokenTable {
  std::mutex mutex;
  std::deque<Kept> waiting;  // oldest first
  LRESULT lastToken = 0;
};

// Never destroyed: an object still waiting at exit stays reachable and is not released into an
// engine that has gone.
TokenTable& Table() {
  static TokenTable* table = new TokenTable;
  return *table;
}

}  // namespace

LRESULT LresultFromObject(REFIID iid, WPARAM, IUnknown* object) {
  if (object == nullptr) return E_INVALIDARG;
  void* kept = nullptr;
  const HRESULT found = object->QueryInterface(iid, &kept);
  if (FAILED(found)) return found;
  if (kept == nullptr) return E_NOINTERFACE;
  IUnknown* dropped = nullptr;
  LRESULT token = 0;
  {
    TokenTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    // Tokens stay positive and within 32 bits, as a LONG result would.
    table.lastToken = table.lastToken == std::numeric_limits<LONG>::max() ? 1 : table.lastToken + 1;
    token = table.lastToken;
    table.waiting.push_back(Kept {token, static_cast<IUnknown*>(kept)});
    if (table.waiting.size() > static_cast<std::size_t>(winport::kMaxUnclaimedTokens)) {
      dropped = table.waiting.front().object;
      table.waiting.pop_front();
    }
  }
  // Outside the lock: the last release may run the object's destructor.
  if (dropped != nullptr) dropped->Release();
  return token;
}

HRESULT ObjectFromLresult(LRESULT token, REFIID iid, WPARAM, void** object) {
  if (object == nullptr) return E_INVALIDARG;
  *object = nullptr;
  IUnknown* kept = nullptr;
  {
    TokenTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (auto it = table.waiting.begin(); it != table.waiting.end(); ++it) {
      if (it->token == token) {
        kept = it->object;
        table.waiting.erase(it);
        break;
      }
    }
  }
  if (kept == nullptr) return E_INVALIDARG;
  const HRESULT result = kept->QueryInterface(iid, object);
  kept->Release();
  return result;
}
