/*
 * Checks a package's header fields and signature, descrambles its payload and unpacks it, then
 * appends the entries to the caller's list with '\' in their names.
 */
#include "addonmanager/KsAddonPackage.h"

#include "addonmanager/KsAddonPackageFormat.h"
#include "ksutility/KsCrypto.h"
#include "uiforge/KsBinaryStream.h"

namespace {

bool verifiedByAnyKey(const QByteArray& payload, const QByteArray& signature, const QList<QByteArray>& keys) {
  for (const QByteArray& key : keys) {
    // Keys are tried in order and the first that verifies wins. An empty key list verifies
    // nothing, so every package then fails.
    if (KsUtility::crypto::rsaVerifySha1(key, payload, signature) == KsUtility::crypto::VerifyResult::Verified) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool KsAddonPackage::read(const QByteArray& file, const QList<QByteArray>& publicKeys,
                          KsUtility::zip::MemoryEntries& entries, qint64 maxUnpackedBytes) {
  if (file.isEmpty()) return false;
  KsBinaryStream stream(file);
  QString magic;
  qint32 version = 0;
  QString kind;
  QByteArray signature;
  QByteArray payload;
  // A field that is cut short sets the stream status, and that fails the check below.
  stream >> magic >> version >> kind >> signature >> payload;
  if (stream.status() != KsBinaryStream::Ok || magic != QLatin1String(KsAddonPackageFormat::kMagic) ||
      version != KsAddonPackageFormat::kVersion || kind != QLatin1String(KsAddonPackageFormat::kSignatureKind)) {
    return false;
  }
  // The signature covers the payload as stored, so it is checked before descrambling.
  if (!verifiedByAnyKey(payload, signature, publicKeys)) return false;
  const QByteArray archive = KsAddonPackageFormat::scramble(payload);
  if (archive.isEmpty()) return false;
  KsUtility::zip::MemoryEntries unpacked;
  // A damaged archive keeps the entries read before the damage; one that unpacks too large is refused.
  if (KsUtility::zip::UnZip7zToMemory(archive, unpacked, maxUnpackedBytes) == KsUtility::zip::UnpackResult::TooLarge) {
    return false;
  }
  // Entries are appended, not assigned, so anything already in the list stays.
  for (auto& entry : unpacked) {
    entry.first.replace(QLatin1Char('/'), QLatin1Char('\\'));
    entries.append(entry);
  }
  return true;
}
