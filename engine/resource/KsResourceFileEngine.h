#pragma once
// The engine for names that begin with ":". Resources are served by the resource library instead,
// so every operation only says so on the debug stream and fails.

#include "resource/KsAbstractFileEngine.h"

class KsResourceFileEngine : public KsAbstractFileEngine {
 public:
  explicit KsResourceFileEngine(const KsString& fileName) : KsAbstractFileEngine(fileName) {}

  bool atEnd() const override;
  int64_t pos() const override;
  int64_t size() const override;
  bool open(int mode) override;
  bool seek(int64_t offset) override;
  int64_t read(void* buffer, int64_t length) override;
  int64_t write(const void* buffer, int64_t length) override;
  void close() override;
};
