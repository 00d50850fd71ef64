/*
 * Maps view handles to live views in one process-wide table behind a mutex; handles come from a
 * counter incremented under the same lock, and find answers null for a handle that was removed.
 */
#include "vpuifrm/ViewRegistry.h"

#include <mutex>
#include <unordered_map>

namespace vp {
namespace dui {

namespace {

std::mutex g_lock;
unsigned g_last = 0;

std::unordered_map<unsigned, View*>& Views() {
  static auto* views = new std::unordered_map<unsigned, View*>();  // never destroyed: windows may outlive statics
  return *views;
}

}  // namespace

unsigned ViewRegistry::add(View* view) {
  std::lock_guard<std::mutex> hold(g_lock);
  Views().emplace(++g_last, view);
  return g_last;
}

void ViewRegistry::remove(unsigned handle) {
  std::lock_guard<std::mutex> hold(g_lock);
  Views().erase(handle);
}

View* ViewRegistry::find(unsigned handle) {
  std::lock_guard<std::mutex> hold(g_lock);
  const auto found = Views().find(handle);
  return found != Views().end() ? found->second : nullptr;
}

}  // namespace dui
}  // namespace vp
