#pragma once
// A device that bytes are read from and written to. Subclasses do the work in readData and
// writeData; the base keeps the open mode. Lives on the user-interface thread.

#include <cstdint>

#include "core/KsByteArray.h"
#include "core/KsObject.h"

class KsIODevice : public KsObject {
 public:
  // Open mode flags, combinable; ReadOnly | WriteOnly is ReadWrite.
  enum OpenModeFlag { NotOpen = 0, ReadOnly = 1, WriteOnly = 2, ReadWrite = 3, Append = 4, Truncate = 8 };

  explicit KsIODevice(KsObject* parent = nullptr) : KsObject(parent) {}

  // The order of the virtual operations below is part of the interface.
  ~KsIODevice() override = default;
  virtual bool atEnd() const { return false; }
  virtual bool open(int mode);
  virtual void close() { m_openMode = NotOpen; }
  virtual int64_t bytesAvailable() const { return 0; }
  virtual int64_t pos() const { return 0; }
  virtual bool seek(int64_t) { return true; }
  virtual int64_t size() const { return 0; }
  virtual int64_t readData(char* buffer, int64_t length) = 0;
  virtual int64_t writeData(const char* buffer, int64_t length) = 0;

  int openMode() const { return m_openMode; }
  // The bytes from the current position to the end: exactly as many as were read. Empty when
  // nothing is available or more is available than one byte array can hold.
  KsByteArray readAll();

 private:
  int m_openMode = NotOpen;
};
