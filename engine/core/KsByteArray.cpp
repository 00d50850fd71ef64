/*
 * Keeps the bytes in a counted KsTextBlock that copies share until a writer calls data(), detach()
 * or resize(), which make the block private first. Two static blocks let the null array (default,
 * moved-from or built from null data) differ from the empty one, which resize(0) and a zero length
 * give.
 */
#include "core/KsByteArray.h"

#include <cstring>
#include <utility>

namespace {

using Block = KsTextBlock<char>;

char g_nullByte = 0;
char g_emptyByte = 0;
// isNull tells these two apart only by address, so they must stay separate objects even though
// both hold length 0 and a 0 byte.
Block g_nullBlock {Block::kStatic, 0, 0, &g_nullByte};
Block g_emptyBlock {Block::kStatic, 0, 0, &g_emptyByte};

}  // namespace

KsByteArray::KsByteArray() : m_d(&g_nullBlock) {}

KsByteArray::KsByteArray(const char* data, int length) : m_d(&g_nullBlock) {
  if (data == nullptr) return;
  if (length < 0) length = static_cast<int>(std::strlen(data));
  // Binary data may well start with a 0 byte; only the length says whether the array is empty.
  m_d = length == 0 ? &g_emptyBlock : Block::copyOf(data, length, length);
}

KsByteArray::KsByteArray(const KsByteArray& other) : m_d(other.m_d) { m_d->retain(); }

// The source is left as the null array, not the empty one.
KsByteArray::KsByteArray(KsByteArray&& other) noexcept : m_d(other.m_d) { other.m_d = &g_nullBlock; }

KsByteArray::~KsByteArray() { Block::release(m_d); }

KsByteArray& KsByteArray::operator=(const KsByteArray& other) {
  // Retaining before releasing keeps self-assignment from dropping the block's last reference
  // before it is stored again.
  other.m_d->retain();
  Block::release(m_d);
  m_d = other.m_d;
  return *this;
}

KsByteArray& KsByteArray::operator=(KsByteArray&& other) noexcept {
  std::swap(m_d, other.m_d);
  return *this;
}

bool KsByteArray::isNull() const { return m_d == &g_nullBlock; }

char* KsByteArray::data() {
  detach();
  return m_d->data;
}

void KsByteArray::detach() {
  if (m_d->ref != 1 || !m_d->isInline()) Block::makePrivate(m_d, m_d->length);
}

void KsByteArray::resize(int n) {
  if (n <= 0) {
    Block::release(m_d);
    m_d = &g_emptyBlock;
    return;
  }
  if (isNull()) {
    m_d = Block::create(n);
  } else if (m_d->ref != 1 || m_d->capacity < n || (n < m_d->length && n < m_d->capacity / 2)) {
    Block::makePrivate(m_d, Block::grownCapacity(n));
  }
  m_d->length = n;
  // Keeps the 0 byte after the data that the class promises.
  m_d->data[n] = 0;
}
