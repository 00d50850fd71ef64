#pragma once
// Small helpers for the engine's lists of pointers.

#include <algorithm>
#include <vector>

template <typename T>
bool ksContains(const std::vector<T*>& list, const T* value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Removes every entry equal to the value.
template <typename T>
void ksRemoveAll(std::vector<T*>& list, const T* value) {
  list.erase(std::remove(list.begin(), list.end(), value), list.end());
}
