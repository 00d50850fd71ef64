/*
 * Tests the in-memory add-on package cache. Each test writes a signed package file, named after
 * the add-on id, into a folder of its own under a temporary home. It then asks the shared cache
 * singleton to verify and unpack that file with prepareAddonCache, or to read one entry with
 * getAddonFile. SetUp configures verify keys 0 and 1 before every test, unless a test rewrites or
 * removes the settings file. Tampered packages are built from KsAddonPackageWriter's separate sign
 * and serialize steps, so one field can be changed after signing and before writing. Outcomes are
 * checked through return values and through the captured log text.
 */
#include "addonmanager/KsAddonMemCache.h"
#include "addonmanager/KsAddonPackage.h"
#include "addonmanager/KsAddonPackageFormat.h"
#include "addonmanager/KsAddonVerifyKeys.h"
#include "ksutility/KsCrypto.h"
#include "KsAddonPackageWriter.h"
#include "support/TestSupport.h"
#include "support/ZeroBomb.h"
#include "testing/TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace extenda_test;

namespace {

class AddonMemCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two keys are written in different PEM encodings, PKCS#1 and SPKI, so the first test
    // covers loading both forms.
    writeVerifyKeys({testKey(0).publicPkcs1Pem, testKey(1).publicSpkiPem});
  }

  // A fresh folder of its own, since the cache never forgets a folder.
  QString folder(const QString& name) const {
    return QString::fromStdString(home.path().string()) + QStringLiteral("/addons/") + name + QLatin1Char('/');
  }

  // The file name is the id that every cache call below passes, here always 30001. The returned
  // folder ends with '/', as folder() builds it.
  QString writePackage(const QString& name, const QByteArray& bytes) {
    const QString dir = folder(name);
    writeFile(dir + QStringLiteral("30001"), bytes);
    return dir;
  }

  // The singleton under test outlives each fixture. Nothing here resets it, so what one test
  // cached is still present in later ones.
  KsAddonMemCache* cache = KsAddonMemCache::instance();
  ks_testing::TempHome home;
  // Gathers log output during the test. The failure checks match message text such as "verify
  // addon <folder> failed!".
  LogCapture log;
};

TEST_F(AddonMemCacheTest, PackageSignedWithEitherConfiguredKeyVerifiesAndUnpacks) {
  // Each key gets its own folder, key0 and key1, so the second round cannot be answered from what
  // the first round cached.
  for (int key : {0, 1}) {
    const QString dir = writePackage(QStringLiteral("key%1").arg(key), makePackage(sampleEntries(), testKey(key).privatePem));
    QByteArray bytes;
    EXPECT_TRUE(cache->prepareAddonCache(dir, QStringLiteral("30001"), false)) << key;
    EXPECT_TRUE(cache->getAddonFile(dir, QStringLiteral("30001"), QStringLiteral("main.js"), false, &bytes));
    EXPECT_EQ(bytes, QByteArray("function main() {}"));
  }
}

TEST_F(AddonMemCacheTest, InnerNamesUseBackslashes) {
  const QString dir = writePackage(QStringLiteral("names"), makePackage(sampleEntries(), testKey(0).privatePem));
  QByteArray bytes;
  // No prepareAddonCache call comes first, so getAddonFile is expected to load and verify the
  // package on first use. Entry names match as stored in the archive, with backslashes.
  EXPECT_TRUE(cache->getAddonFile(dir, QStringLiteral("30001"), QStringLiteral("ui\\main.xml"), false, &bytes));
  EXPECT_TRUE(bytes.startsWith("<window>"));
  // The forward-slash spelling misses. With a null output pointer, only the return value reports
  // whether the entry was found.
  EXPECT_FALSE(cache->getAddonFile(dir, QStringLiteral("30001"), QStringLiteral("ui/main.xml"), false, nullptr));
  EXPECT_TRUE(log.contains(QStringLiteral("cache can't be found ui/main.xml")));
}

// Pairs a case name, used in failure messages, with a builder that is called once per case, so
// each case gets freshly signed bytes.
struct Tamper {
  const char* name;
  std::function<QByteArray()> make;
};

// Toggles the lowest bit of the byte at the given offset. The offset must lie inside the array.
// The array is taken by value, so the caller's bytes are left unchanged.
QByteArray flipped(QByteArray bytes, int at) {
  bytes[at] = static_cast<char>(bytes.at(at) ^ 0x01);
  return bytes;
}

// A valid 7z archive of the sample entries, built in memory. Every tamper case signs this same
// archive.
QByteArray goodArchive() {
  QByteArray archive;
  KsUtility::zip::Zip7zToMemory(sampleEntries(), archive);
  return archive;
}

TEST_F(AddonMemCacheTest, EveryTamperedPackageIsRefusedAndNothingIsCached) {
  // Signs a new archive on each call, so a case that edits the returned fields never affects
  // another case.
  const auto fields = [] { return KsAddonPackageWriter::sign(goodArchive(), testKey(0).privatePem); };
  const std::vector<Tamper> cases {
      {"flipped magic", [&] { return flipped(KsAddonPackageWriter::serialize(fields()), 5); }},
      {"flipped version", [&] { return flipped(KsAddonPackageWriter::serialize(fields()), 11); }},
      {"flipped signature", [&] { auto f = fields(); f.signature = flipped(f.signature, 100); return KsAddonPackageWriter::serialize(f); }},
      {"flipped payload", [&] { auto f = fields(); f.payload = flipped(f.payload, f.payload.size() / 2); return KsAddonPackageWriter::serialize(f); }},
      {"truncated", [&] { QByteArray b = KsAddonPackageWriter::serialize(fields()); return b.left(b.size() - 10); }},
      {"cut in the header", [&] { return KsAddonPackageWriter::serialize(fields()).left(7); }},
      {"empty file", [] { return QByteArray(); }},
      {"empty payload", [] { return KsAddonPackageWriter::serialize(KsAddonPackageWriter::sign(QByteArray(""), testKey(0).privatePem)); }},
      {"key not configured", [] { return makePackage(sampleEntries(), testKey(2).privatePem); }},
      {"version 2", [&] { auto f = fields(); f.version = 2; return KsAddonPackageWriter::serialize(f); }},
      {"other signature kind", [&] { auto f = fields(); f.signatureKind = QStringLiteral("ssh-dss"); return KsAddonPackageWriter::serialize(f); }},
      {"signature over the descrambled payload", [&] {
         // The signature is made over the archive bytes themselves, not over the payload the
         // writer stored. The package must still be refused, so verification does not accept a
         // signature over the unpacked archive.
         auto f = fields();
         f.signature = KsUtility::crypto::rsaSignSha1(testKey(0).privatePem, goodArchive());
         return KsAddonPackageWriter::serialize(f);
       }},
  };
  // The counter gives each case its own folder, tamper0, tamper1 and so on, so no case can hit
  // what an earlier case cached.
  int index = 0;
  for (const Tamper& tamper : cases) {
    const QString dir = writePackage(QStringLiteral("tamper%1").arg(index++), tamper.make());
    EXPECT_FALSE(cache->prepareAddonCache(dir, QStringLiteral("30001"), false)) << tamper.name;
    // Even with the fourth argument set to true, nothing is found, because the refused package
    // left no entry behind.
    EXPECT_FALSE(cache->getAddonFile(dir, QStringLiteral("30001"), QStringLiteral("main.js"), true, nullptr)) << tamper.name;
    EXPECT_TRUE(log.contains(QStringLiteral("verify addon ") + dir + QStringLiteral(" failed!"))) << tamper.name;
    // Nothing was kept: the folder loads once a good package is there.
    writeFile(dir + QStringLiteral("30001"), makePackage(sampleEntries(), testKey(0).privatePem));
    // A folder that failed once still loads after the file is replaced, so a failed verify is not
    // remembered for the folder.
    EXPECT_TRUE(cache->prepareAddonCache(dir, QStringLiteral("30001"), false)) << tamper.name;
  }
}

TEST_F(AddonMemCacheTest, MissingPackageFileFails) {
  // A folder with no package file fails when the file is read. The failure is logged with the same
  // " failed!" suffix as a refused signature.
  EXPECT_FALSE(cache->prepareAddonCache(folder(QStringLiteral("absent")), QStringLiteral("30001"), false));
  EXPECT_TRUE(log.contains(QStringLiteral(" failed!")));
}

TEST_F(AddonMemCacheTest, NothingVerifiesWithoutConfiguredKeys) {
  // Removing the settings file leaves no configured key, so even a package signed with key 0 is
  // refused.
  QFile::remove(KsAddonVerifyKeys::settingsFile());
  const QString dir = writePackage(QStringLiteral("nokeys"), makePackage(sampleEntries(), testKey(0).privatePem));
  EXPECT_FALSE(cache->prepareAddonCache(dir, QStringLiteral("30001"), false));
}

TEST_F(AddonMemCacheTest, OnlyTheFirstTwoKeysOfTheSettingsFileCount) {
  // The keys are listed in the order key 2, key 0, key 1. Only the first two are read. A package
  // signed with key 0 (the second entry) loads, and one signed with key 1 (the third entry) is
  // refused.
  writeVerifyKeys({testKey(2).publicPkcs1Pem, testKey(0).publicPkcs1Pem, testKey(1).publicPkcs1Pem});
  const QString second = writePackage(QStringLiteral("second"), makePackage(sampleEntries(), testKey(0).privatePem));
  const QString third = writePackage(QStringLiteral("third"), makePackage(sampleEntries(), testKey(1).privatePem));
  EXPECT_TRUE(cache->prepareAddonCache(second, QStringLiteral("30001"), false));
  EXPECT_FALSE(cache->prepareAddonCache(third, QStringLiteral("30001"), false));
}

TEST_F(AddonMemCacheTest, BrokenKeyCountsAsFailedAndTheNextKeyIsTried) {
  // The first PEM block has a body that is not base64, so that key cannot be loaded. This counts
  // as a failed check, and verification moves on to key 1, which signed the package.
  writeVerifyKeys({QByteArray("-----BEGIN RSA PUBLIC KEY-----\nnot base64\n-----END RSA PUBLIC KEY-----\n"),
                   testKey(1).publicPkcs1Pem});
  const QString dir = writePackage(QStringLiteral("broken-key"), makePackage(sampleEntries(), testKey(1).privatePem));
  EXPECT_TRUE(cache->prepareAddonCache(dir, QStringLiteral("30001"), false));
}

// The signature covers payload bytes only, so junk signed with key 0 verifies. Unpacking then
// yields no entries, yet prepareAddonCache reports true, lookups miss, and no "verify addon" line
// is logged.
TEST_F(AddonMemCacheTest, DamagedArchiveIsCachedWithoutEntries) {
  const QByteArray notAnArchive("this is no 7z archive at all");
  const QString dir = writePackage(QStringLiteral("damaged"),
                                   KsAddonPackageWriter::serialize(KsAddonPackageWriter::sign(notAnArchive, testKey(0).privatePem)));
  EXPECT_TRUE(cache->prepareAddonCache(dir, QStringLiteral("30001"), false));
  EXPECT_FALSE(cache->getAddonFile(dir, QStringLiteral("30001"), QStringLiteral("main.js"), false, nullptr));
  EXPECT_TRUE(log.contains(QStringLiteral("cache can't be found main.js")));
  EXPECT_FALSE(log.contains(QStringLiteral("verify addon")));
}

// A signed package of a few hundred kilobytes that unpacks past the bound, counted as it inflates.
TEST_F(AddonMemCacheTest, APackageThatUnpacksPastTheBoundIsRefusedAndNotCached) {
  // The second argument is KsAddonPackage::kMaxUnpackedBytes + 1, one byte past the bound.
  const QByteArray bomb = ks_test_bombs::ZeroBomb(1, KsAddonPackage::kMaxUnpackedBytes + 1);
  // An empty result would fail only as an empty payload. The test would then pass without ever
  // reaching the size bound.
  ASSERT_FALSE(bomb.isEmpty());
  const QString dir = writePackage(QStringLiteral("bomb"),
                                   KsAddonPackageWriter::serialize(KsAddonPackageWriter::sign(bomb, testKey(0).privatePem)));
  EXPECT_FALSE(cache->prepareAddonCache(dir, QStringLiteral("30001"), false));
  EXPECT_FALSE(cache->getAddonFile(dir, QStringLiteral("30001"), QStringLiteral("zeros0"), false, nullptr));
  // Going past the bound is reported in the log like any other failed verify of the folder.
  EXPECT_TRUE(log.contains(QStringLiteral("verify addon ") + dir + QStringLiteral(" failed!")));
}

TEST_F(AddonMemCacheTest, PackageFileIsReadOnce) {
  const QString dir = writePackage(QStringLiteral("once"), makePackage(sampleEntries(), testKey(0).privatePem));
  EXPECT_TRUE(cache->getAddonFile(dir, QStringLiteral("30001"), QStringLiteral("main.js"), false, nullptr));
  // Deleting the file after the first lookup still lets another entry load. So the first use
  // unpacked the whole package into memory, and the file is not read again.
  ASSERT_TRUE(QFile::remove(dir + QStringLiteral("30001")));
  EXPECT_TRUE(cache->getAddonFile(dir, QStringLiteral("30001"), QStringLiteral("toc"), false, nullptr));
}

TEST_F(AddonMemCacheTest, WorkerLoadAndUserInterfaceLookupsShareTheCache) {
  const QString first = writePackage(QStringLiteral("worker"), makePackage(sampleEntries(), testKey(0).privatePem));
  const QString second = writePackage(QStringLiteral("ui"), makePackage(sampleEntries(), testKey(1).privatePem));
  bool prepared = false;
  // The worker prepares one folder while this thread's lookups load and read a second folder at
  // the same time.
  std::thread worker([&] { prepared = cache->prepareAddonCache(first, QStringLiteral("30001"), false); });
  int found = 0;
  for (int i = 0; i < 20; ++i) {
    found += cache->getAddonFile(second, QStringLiteral("30001"), QStringLiteral("toc"), false, nullptr) ? 1 : 0;
  }
  worker.join();
  EXPECT_TRUE(prepared);
  // All 20 lookups must succeed while the worker is loading. Afterwards the worker's folder must
  // be served as well.
  EXPECT_EQ(found, 20);
  EXPECT_TRUE(cache->getAddonFile(first, QStringLiteral("30001"), QStringLiteral("toc"), false, nullptr));
}

TEST_F(AddonMemCacheTest, UnpackingWritesNothingToDisk) {
  const QString tmp = QString::fromStdString(home.path().string()) + QStringLiteral("/tmp");
  QDir().mkpath(tmp);
  // TMPDIR is pointed inside the temporary home, so any temporary file made while unpacking would
  // show up in the tree comparison.
  home.setEnv("TMPDIR", tmp.toStdString());
  const QString dir = writePackage(QStringLiteral("nodisk"), makePackage(sampleEntries(), testKey(0).privatePem));
  const QStringList before = treeOf(QString::fromStdString(home.path().string()));
  EXPECT_TRUE(cache->prepareAddonCache(dir, QStringLiteral("30001"), false));
  // The file listing of the home must be the same before and after prepareAddonCache.
  EXPECT_EQ(treeOf(QString::fromStdString(home.path().string())), before);
}

}  // namespace
