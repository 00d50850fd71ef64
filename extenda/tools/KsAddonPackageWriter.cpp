/*
 * Builds a package in three steps. It packs the entries into an in-memory 7z archive, then
 * scrambles the archive and signs the scrambled bytes with RSA over SHA-1. Finally it streams
 * magic, version, signature kind, signature and payload in that order. The signature covers the
 * payload as stored, not the plain archive.
 */
#include "KsAddonPackageWriter.h"

#include "addonmanager/KsAddonPackageFormat.h"
#include "ksutility/KsCrypto.h"
#include "uiforge/KsBinaryStream.h"

KsAddonPackageWriter::Fields KsAddonPackageWriter::sign(const QByteArray& archive7z, const QByteArray& privateKeyPem) {
  Fields fields;
  fields.magic = QLatin1String(KsAddonPackageFormat::kMagic);
  fields.version = KsAddonPackageFormat::kVersion;
  fields.signatureKind = QLatin1String(KsAddonPackageFormat::kSignatureKind);
  fields.payload = KsAddonPackageFormat::scramble(archive7z);
  fields.signature = KsUtility::crypto::rsaSignSha1(privateKeyPem, fields.payload);
  return fields;
}

QByteArray KsAddonPackageWriter::serialize(const Fields& fields) {
  QByteArray out;
  KsBinaryStream stream(&out);
  stream << fields.magic << fields.version << fields.signatureKind << fields.signature << fields.payload;
  return out;
}

QByteArray KsAddonPackageWriter::write(const KsUtility::zip::MemoryEntries& entries, const QByteArray& privateKeyPem) {
  QByteArray archive;
  if (!KsUtility::zip::Zip7zToMemory(entries, archive)) return {};
  const Fields fields = sign(archive, privateKeyPem);
  // An empty signature means the key did not load, and write then returns empty, just as for a
  // failed archive.
  if (fields.signature.isEmpty()) return {};
  return serialize(fields);
}
