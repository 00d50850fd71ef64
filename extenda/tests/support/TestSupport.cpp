#include "support/TestSupport.h"

#include "addonmanager/KsAddonVerifyKeys.h"
#include "KsAddonPackageWriter.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QThread>

#include <openssl/bio.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <stdexcept>

namespace extenda_test {

void ensureApplication() {
  static int argc = 1;
  static char name[] = "extenda_tests";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QGuiApplication(argc, argv);
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

LogCapture::LogCapture() {
  m_previous = ksbase::setLogSink([this](const ksbase::KsLogRecord& record) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines << record.text;
  });
}

LogCapture::~LogCapture() { ksbase::setLogSink(m_previous); }

QStringList LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines;
}

bool LogCapture::contains(const QString& text) const { return count(text) > 0; }

int LogCapture::count(const QString& text) const {
  int n = 0;
  for (const QString& line : lines()) n += line.contains(text) ? 1 : 0;
  return n;
}

void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.clear();
}

namespace {

QByteArray bioText(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return QByteArray(data, static_cast<int>(length));
}

TestKeyPair makeKeyPair() {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), &EVP_PKEY_free);
  if (!key) throw std::runtime_error("RSA key generation failed");
  TestKeyPair pair;
  std::unique_ptr<BIO, decltype(&BIO_free)> privateBio(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_PrivateKey(privateBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  pair.privatePem = bioText(privateBio.get());
  std::unique_ptr<BIO, decltype(&BIO_free)> spkiBio(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_PUBKEY(spkiBio.get(), key.get());
  pair.publicSpkiPem = bioText(spkiBio.get());
  std::unique_ptr<OSSL_ENCODER_CTX, decltype(&OSSL_ENCODER_CTX_free)> encoder(
      OSSL_ENCODER_CTX_new_for_pkey(key.get(), EVP_PKEY_PUBLIC_KEY, "PEM", "type-specific", nullptr),
      &OSSL_ENCODER_CTX_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> pkcs1Bio(BIO_new(BIO_s_mem()), &BIO_free);
  if (!encoder || OSSL_ENCODER_to_bio(encoder.get(), pkcs1Bio.get()) != 1) {
    throw std::runtime_error("PKCS #1 encoding failed");
  }
  pair.publicPkcs1Pem = bioText(pkcs1Bio.get());
  return pair;
}

}  // namespace

const TestKeyPair& testKey(int index) {
  static const TestKeyPair keys[] = {makeKeyPair(), makeKeyPair(), makeKeyPair()};
  return keys[index];
}

void writeVerifyKeys(const QList<QByteArray>& pems) {
  QByteArray text;
  for (const QByteArray& pem : pems) text += pem;
  writeFile(KsAddonVerifyKeys::settingsFile(), text);
}

QByteArray makePackage(const KsUtility::zip::MemoryEntries& entries, const QByteArray& privatePem) {
  return KsAddonPackageWriter::write(entries, privatePem);
}

KsUtility::zip::MemoryEntries sampleEntries() {
  ensureApplication();
  QImage image(4, 3, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {
      qMakePair(QStringLiteral("toc"),
                QByteArray("<xmltoc><toc><version>3</version><scripts><f>main.js</f></scripts></toc></xmltoc>")),
      qMakePair(QStringLiteral("main.js"), QByteArray("function main() {}")),
      qMakePair(QStringLiteral("ui/main.xml"), QByteArray("<window><title>\xe4\xbd\xa0\xe5\xa5\xbd</title></window>")),
      qMakePair(QStringLiteral("img/red.png"), png),
  };
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QStringList treeOf(const QString& folder) {
  QStringList entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) entries << QDir(folder).relativeFilePath(it.next());
  entries.sort();
  return entries;
}

}  // namespace extenda_test
