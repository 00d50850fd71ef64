/*
 * Implements KsString over KsTextBlock. Copies share a counted block, and every change first makes
 * the block private, either through makePrivate or by building a new block. Both static blocks
 * carry the static count, so retain and release skip them.
 */
#include "core/KsString.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/KsDebug.h"
#include "kernel/TextConversion.h"

namespace {

using Block = KsTextBlock<char16_t>;

// Two distinct blocks let isNull tell null from empty by address alone; both have length 0, so ==
// still finds them equal.
char16_t g_nullUnit = 0;
char16_t g_emptyUnit = 0;
Block g_nullBlock {Block::kStatic, 0, 0, &g_nullUnit};
Block g_emptyBlock {Block::kStatic, 0, 0, &g_emptyUnit};

int UnitLength(const char16_t* text) { return static_cast<int>(winport::WideLength(text)); }

}  // namespace

KsString::KsString() : m_d(&g_nullBlock) {}

KsString::KsString(const char16_t* text) : KsString(text, -1) {}

// A null pointer gives a null string, while an empty text gives a private length-0 block, which is
// empty but not null.
KsString::KsString(const char16_t* text, int length) : m_d(&g_nullBlock) {
  if (text == nullptr) return;
  if (length < 0) length = UnitLength(text);
  m_d = Block::copyOf(text, length, length);
}

KsString::KsString(const char* text) : KsString(fromLocal8Bit(text)) {}

KsString::KsString(char16_t unit) : m_d(Block::copyOf(&unit, 1, 1)) {}

KsString::KsString(const KsString& other) : m_d(other.m_d) { m_d->retain(); }

// The source is left on the static null block, which needs no release.
KsString::KsString(KsString&& other) noexcept : m_d(other.m_d) { other.m_d = &g_nullBlock; }

KsString::~KsString() { Block::release(m_d); }

KsString& KsString::operator=(const KsString& other) {
  other.m_d->retain();
  Block::release(m_d);
  m_d = other.m_d;
  return *this;
}

KsString& KsString::operator=(KsString&& other) noexcept {
  std::swap(m_d, other.m_d);
  return *this;
}

KsString KsString::fromUnits(const char16_t* units, int length) { return KsString(Block::copyOf(units, length, length)); }

KsString KsString::fromLocal8Bit(const char* text, int length) {
  if (text == nullptr) return KsString();
  if (length < 0) length = static_cast<int>(std::strlen(text));
  const std::u16string wide = winport::Utf8ToUtf16(std::string_view(text, static_cast<std::size_t>(length)));
  // UTF-8 never takes fewer bytes than UTF-16 units, so the byte count is room enough.
  return KsString(Block::copyOf(wide.data(), static_cast<int>(wide.size()), length));
}

KsString KsString::number(int value, int base) {
  if (base < 2 || base > 36) {
    KsDebug(0) << "KsString::number - base " << base << " is not in 2..36, using 10";
    base = 10;
  }
  constexpr char16_t kDigits[] = u"0123456789abcdefghijklmnopqrstuvwxyz";
  char16_t buffer[34];  // 32 binary digits, a sign and the terminator
  int at = 33;
  buffer[at] = 0;
  const bool negative = base == 10 && value < 0;
  // The magnitude is taken in unsigned arithmetic, so the lowest int works too; for other bases a
  // negative value is its 32-bit pattern, so number(-5, 16) gives "fffffffb".
  unsigned magnitude = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    buffer[--at] = kDigits[magnitude % static_cast<unsigned>(base)];
    magnitude /= static_cast<unsigned>(base);
  } while (magnitude != 0);
  if (negative) buffer[--at] = u'-';
  return fromUnits(buffer + at, 33 - at);
}

bool KsString::isNull() const { return m_d == &g_nullBlock; }

// The result is the difference of the first unequal units, else of the lengths: "ab" against "abc"
// gives -1.
int KsString::compare(const KsString& other) const {
  const int shorter = std::min(length(), other.length());
  for (int i = 0; i < shorter; ++i) {
    if (at(i) != other.at(i)) return static_cast<int>(at(i)) - static_cast<int>(other.at(i));
  }
  return length() - other.length();
}

bool KsString::operator==(const KsString& other) const {
  return length() == other.length() &&
         std::equal(data(), data() + length(), other.data());
}

// A null string starts only with a null prefix, and an empty one only with an empty or null
// prefix; any other string starts with both.
bool KsString::startsWith(const KsString& prefix) const {
  if (isNull()) return prefix.isNull();
  if (isEmpty()) return prefix.isEmpty();
  if (prefix.length() > length()) return false;
  return std::equal(prefix.data(), prefix.data() + prefix.length(), data());
}

int KsString::indexOf(char16_t unit, int from) const {
  from = std::max(from, 0);
  for (int i = from; i < length(); ++i) {
    if (at(i) == unit) return i;
  }
  return -1;
}

int KsString::indexOf(const KsString& text, int from) const {
  from = std::max(from, 0);
  if (isEmpty() || from >= length()) return -1;
  const char16_t* end = data() + length();
  const char16_t* found = std::search(data() + from, end, text.data(), text.data() + text.length());
  // An empty needle is found at from, unless this string is empty or from is at or past its end.
  return found == end && text.length() > 0 ? -1 : static_cast<int>(found - data());
}

int KsString::lastIndexOf(char16_t unit, int from) const {
  if (isEmpty()) return -1;
  // A negative from counts from the end, so the default -1 means the last unit; one still negative
  // after that finds nothing.
  if (from < 0) from += length();
  from = std::min(from, length() - 1);
  for (int i = from; i >= 0; --i) {
    if (at(i) == unit) return i;
  }
  return -1;
}

KsString KsString::left(int n) const {
  if (n < 0 || n >= length()) return *this;
  return fromUnits(data(), n);
}

KsString KsString::right(int n) const {
  if (n < 0 || n >= length()) return *this;
  return fromUnits(data() + length() - n, n);
}

KsString KsString::mid(int position, int n) const {
  // A start at or past the end gives a null string, but a range that clips to nothing gives an
  // empty one. On "abcdef", mid(-2, 5) keeps 3 units and gives "abc", and mid(-6, 3) gives empty.
  if (isNull() || position >= length()) return KsString();
  if (n < 0) n = length() - position;
  if (position < 0) {
    n += position;
    position = 0;
  }
  n = std::min(n, length() - position);
  if (position == 0 && n == length()) return *this;
  if (n <= 0) return KsString(&g_emptyBlock);
  return fromUnits(data() + position, n);
}

// Only a to z change; the copy is made first, so a shared block is never written.
KsString KsString::toUpper() const {
  if (isEmpty()) return *this;
  KsString upper = fromUnits(data(), length());
  for (int i = 0; i < upper.length(); ++i) {
    char16_t& unit = upper.m_d->data[i];
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
  }
  return upper;
}

void KsString::appendUnits(const char16_t* units, int count) {
  if (count <= 0) return;
  const int total = length() + count;
  // The static blocks carry count -1, so appending to a null or empty string also takes this path
  // and gets a pool block sized by grownCapacity.
  if (m_d->ref != 1 || m_d->capacity < total) Block::makePrivate(m_d, Block::grownCapacity(total));
  std::memcpy(m_d->data + m_d->length, units, static_cast<std::size_t>(count) * sizeof(char16_t));
  m_d->length = total;
  m_d->data[total] = 0;
}

KsString& KsString::append(const KsString& other) {
  if (other.isNull()) return *this;
  if (isNull()) return *this = other;
  const KsString source(other);  // keeps the units alive when other is this very string
  appendUnits(source.data(), source.length());
  return *this;
}

KsString& KsString::append(char16_t unit) { return append(KsString(unit)); }

KsString& KsString::append(const char16_t* text) { return append(KsString(text)); }

KsString& KsString::append(const char* text) { return append(fromLocal8Bit(text)); }

// Zero or less leaves an empty string, not a null one, and a count at or past the length changes
// nothing.
void KsString::truncate(int n) {
  if (n <= 0) {
    *this = KsString(&g_emptyBlock);
    return;
  }
  if (n >= length()) return;
  Block::makePrivate(m_d, n);
}

void KsString::clear() { *this = KsString(); }

// Matches are taken left to right without overlap into a new string, so replacing "." by "--" in
// "a.b.c" gives "a--b--c"; an empty before or no match keeps the block.
KsString& KsString::replace(const KsString& before, const KsString& after) {
  if (before.isEmpty()) return *this;
  int found = indexOf(before);
  if (found < 0) return *this;
  KsString result(&g_emptyBlock);
  int start = 0;
  while (found >= 0) {
    result.appendUnits(data() + start, found - start);
    result.appendUnits(after.data(), after.length());
    start = found + before.length();
    found = indexOf(before, start);
  }
  result.appendUnits(data() + start, length() - start);
  return *this = result;
}

KsString operator+(const KsString& a, const KsString& b) {
  KsString sum(a);
  sum.append(b);
  return sum;
}
