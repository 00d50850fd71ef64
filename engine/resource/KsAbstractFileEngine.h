#pragma once
// The work behind a KsFile: one engine per file, chosen by name by the engine handlers.

#include <cstdint>

#include "core/KsString.h"

class KsAbstractFileEngine {
 public:
  explicit KsAbstractFileEngine(const KsString& fileName) : m_fileName(fileName) {}
  KsAbstractFileEngine(const KsAbstractFileEngine&) = delete;
  KsAbstractFileEngine& operator=(const KsAbstractFileEngine&) = delete;

  // The order of the virtual operations below is part of the interface.
  virtual bool atEnd() const = 0;
  virtual int64_t pos() const = 0;
  virtual int64_t size() const = 0;
  virtual bool open(int mode) = 0;
  virtual bool seek(int64_t offset) = 0;
  virtual int64_t read(void* buffer, int64_t length) = 0;
  virtual int64_t write(const void* buffer, int64_t length) = 0;
  virtual void close() = 0;
  // After the documented operations: the file that owns the engine deletes it through this base.
  virtual ~KsAbstractFileEngine() = default;

  const KsString& fileName() const { return m_fileName; }

 private:
  KsString m_fileName;
};
