/*
 * Implements KsFile on top of a file engine picked when the file is made. Each call passes
 * straight to that engine and returns 0 or false when there is none. open records the mode in the
 * base device only after the engine has opened.
 */
#include "resource/KsFile.h"

#include "core/KsDebug.h"
#include "resource/KsFSFileEngine.h"
#include "resource/KsFileEngineHandler.h"
#include "resource/KsResourceFileEngine.h"

KsFile::KsFile(const KsString& fileName, KsObject* parent) : KsIODevice(parent), m_fileName(fileName) {
  // Handlers are asked newest first, and the first one that returns an engine wins.
  for (const KsFileEngineHandler* handler : KsFileEngineHandler::handlers()) {
    m_engine.reset(handler->create(fileName));
    if (m_engine) return;
  }
  KsDebug(0) << "no file engine for file " << " " << fileName;
}

KsFile::~KsFile() {
  if (m_engine && openMode() != NotOpen) m_engine->close();
}

bool KsFile::exists(const KsString& fileName) {
  if (fileName.startsWith(u":")) return KsResourceFileEngine(fileName).atEnd();
  return KsFSFileEngine::exists(fileName);
}

bool KsFile::atEnd() const { return m_engine && m_engine->atEnd(); }

bool KsFile::open(int mode) {
  if (!m_engine || !m_engine->open(mode)) return false;
  return KsIODevice::open(mode);
}

void KsFile::close() {
  if (m_engine) m_engine->close();
}

int64_t KsFile::bytesAvailable() const {
  // size() is -1 on a closed file-system engine, so the difference is held at 0.
  const int64_t available = size() - pos();
  return available > 0 ? available : 0;
}

int64_t KsFile::pos() const { return m_engine ? m_engine->pos() : 0; }

bool KsFile::seek(int64_t offset) { return m_engine && m_engine->seek(offset); }

int64_t KsFile::size() const { return m_engine ? m_engine->size() : 0; }

int64_t KsFile::readData(char* buffer, int64_t length) { return m_engine ? m_engine->read(buffer, length) : 0; }

int64_t KsFile::writeData(const char* buffer, int64_t length) {
  return m_engine ? m_engine->write(buffer, length) : 0;
}
