#pragma once
// The file-system engine: a POSIX file descriptor behind the engine's file operations. Every
// failure is a false or 0 result (size -1); nothing is reported.

#include "resource/KsAbstractFileEngine.h"

class KsFSFileEngine : public KsAbstractFileEngine {
 public:
  explicit KsFSFileEngine(const KsString& fileName) : KsAbstractFileEngine(fileName) {}
  ~KsFSFileEngine() override;

  bool atEnd() const override;
  int64_t pos() const override;
  // The size of the open file; -1 when closed.
  int64_t size() const override;
  // Read access with ReadOnly, write access with WriteOnly; Truncate creates or empties, WriteOnly
  // creates a missing file, otherwise the file must exist. Append starts at the end.
  bool open(int mode) override;
  // Fails without moving for offsets outside 0 .. 4 GiB - 1.
  bool seek(int64_t offset) override;
  // One transfer of at most the low 32 bits of length; 0 on failure.
  int64_t read(void* buffer, int64_t length) override;
  int64_t write(const void* buffer, int64_t length) override;
  void close() override;

  // True when anything, a folder too, exists under the name.
  static bool exists(const KsString& fileName);

 private:
  int m_fd = -1;
};
