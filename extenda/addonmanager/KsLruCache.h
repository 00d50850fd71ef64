#pragma once
// A small least-recently-used cache in which every entry costs 1. Making room drops the least
// recently used entries that nobody else shares (implicitly shared Qt values that are detached);
// when every entry is shared the cache grows past its limit rather than drop one in use.

#include <QHash>
#include <QString>

#include <list>
#include <utility>

template <class T>
class KsLruCache {
 public:
  explicit KsLruCache(int maxCost = 100) : m_maxCost(maxCost) {}

  // The entry, made the most recently used; null when absent.
  const T* object(const QString& key) {
    auto found = m_index.find(key);
    if (found == m_index.end()) return nullptr;
    m_order.splice(m_order.end(), m_order, found.value());
    return &found.value()->second;
  }

  void insert(const QString& key, const T& value) {
    auto found = m_index.find(key);
    if (found != m_index.end()) {
      m_order.erase(found.value());
      m_index.erase(found);
    }
    makeRoom();
    m_order.emplace_back(key, value);
    m_index.insert(key, std::prev(m_order.end()));
  }

  bool contains(const QString& key) const { return m_index.contains(key); }
  int size() const { return m_index.size(); }

 private:
  void makeRoom() {
    for (auto it = m_order.begin(); it != m_order.end() && m_index.size() >= m_maxCost;) {
      if (!it->second.isDetached()) {
        ++it;
        continue;
      }
      m_index.remove(it->first);
      it = m_order.erase(it);
    }
  }

  using Entries = std::list<std::pair<QString, T>>;
  int m_maxCost;
  Entries m_order;  // least recently used first
  QHash<QString, typename Entries::iterator> m_index;
};
