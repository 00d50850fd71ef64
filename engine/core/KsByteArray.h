#pragma once
// Raw bytes in a counted block on the memory pool, shared on copy like KsString. Always followed by
// a 0 byte, so the data reads as 8-bit text too.

#include "core/KsTextBlock.h"

class KsByteArray {
 public:
  KsByteArray();
  // Null data gives the null array; a negative length means up to the first 0 byte.
  KsByteArray(const char* data, int length);
  KsByteArray(const KsByteArray& other);
  KsByteArray(KsByteArray&& other) noexcept;
  ~KsByteArray();
  KsByteArray& operator=(const KsByteArray& other);
  KsByteArray& operator=(KsByteArray&& other) noexcept;

  int length() const { return m_d->length; }
  int capacity() const { return m_d->capacity; }
  bool isNull() const;
  bool isEmpty() const { return m_d->length == 0; }
  bool isDetached() const { return m_d->ref == 1; }
  const char* data() const { return m_d->data; }
  char* data();  // makes the block private first

  void detach();
  void resize(int n);

 private:
  using Block = KsTextBlock<char>;

  Block* m_d;
};
