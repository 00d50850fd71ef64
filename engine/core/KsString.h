#pragma once
// The engine's text: UTF-16 units in a counted block on the memory pool, shared on copy and copied
// when a holder changes a shared block. Used on the user-interface thread.

#include "core/KsTextBlock.h"

class KsString {
 public:
  KsString();
  KsString(const char16_t* text);  // NOLINT: texts convert implicitly, as everywhere in the engine
  KsString(const char16_t* text, int length);
  KsString(const char* text);  // NOLINT: 8-bit text in the local code page (UTF-8)
  explicit KsString(char16_t unit);
  KsString(const KsString& other);
  KsString(KsString&& other) noexcept;
  ~KsString();
  KsString& operator=(const KsString& other);
  KsString& operator=(KsString&& other) noexcept;

  static KsString fromLocal8Bit(const char* text, int length = -1);
  // Bases outside 2..36 fall back to 10. Base 10 writes a sign; other bases write the 32-bit pattern.
  static KsString number(int value, int base = 10);

  int length() const { return m_d->length; }
  bool isNull() const;
  bool isEmpty() const { return m_d->length == 0; }
  char16_t at(int i) const { return m_d->data[i]; }
  const char16_t* data() const { return m_d->data; }
  bool isDetached() const { return m_d->ref == 1; }

  int compare(const KsString& other) const;
  bool operator==(const KsString& other) const;
  bool operator!=(const KsString& other) const { return !(*this == other); }
  bool operator<(const KsString& other) const { return compare(other) < 0; }
  bool startsWith(const KsString& prefix) const;

  int indexOf(char16_t unit, int from = 0) const;
  int indexOf(const KsString& text, int from = 0) const;
  int lastIndexOf(char16_t unit, int from = -1) const;

  KsString left(int n) const;
  KsString right(int n) const;
  KsString mid(int position, int n = -1) const;
  KsString toUpper() const;

  KsString& append(const KsString& other);
  KsString& append(char16_t unit);
  KsString& append(const char16_t* text);
  KsString& append(const char* text);
  void truncate(int n);
  void clear();
  KsString& replace(const KsString& before, const KsString& after);

 private:
  using Block = KsTextBlock<char16_t>;

  explicit KsString(Block* block) : m_d(block) {}
  static KsString fromUnits(const char16_t* units, int length);
  void appendUnits(const char16_t* units, int count);

  Block* m_d;
};

KsString operator+(const KsString& a, const KsString& b);
