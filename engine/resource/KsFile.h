#pragma once
// A file read and written through the engine that the file engine handlers choose for its name.
// Lives on the user-interface thread.

#include <memory>

#include "resource/KsAbstractFileEngine.h"
#include "resource/KsIODevice.h"

class KsFile : public KsIODevice {
 public:
  explicit KsFile(const KsString& fileName, KsObject* parent = nullptr);
  // Closes the file when it was opened.
  ~KsFile() override;

  // Names beginning with ":" are resources, which never exist as files; other names exist when
  // anything, a folder too, exists under them.
  static bool exists(const KsString& fileName);

  bool atEnd() const override;
  bool open(int mode) override;
  // Keeps the open mode: a closed file may be opened again.
  void close() override;
  // Never negative.
  int64_t bytesAvailable() const override;
  int64_t pos() const override;
  bool seek(int64_t offset) override;
  int64_t size() const override;
  int64_t readData(char* buffer, int64_t length) override;
  int64_t writeData(const char* buffer, int64_t length) override;

  const KsString& fileName() const { return m_fileName; }

 private:
  KsString m_fileName;
  std::unique_ptr<KsAbstractFileEngine> m_engine;  // null when no handler took the name
};
