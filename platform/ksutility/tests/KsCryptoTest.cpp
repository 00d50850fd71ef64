/*
 * Compares digests with fixed hex values and signs data with one test key, then verifies it with
 * both public key forms. Changed data, another key, a cut signature or a flipped bit must give
 * BadSignature. Key text that is not a key must give BadKey, and a public key must not sign.
 */
#include "ksutility/KsCrypto.h"
#include "support/TestRsaKeys.h"

#include <gtest/gtest.h>

using KsUtility::crypto::VerifyResult;
using ks_test_keys::testKey;

namespace {

TEST(KsCryptoTest, DigestsMatchKnownValues) {
  EXPECT_EQ(KsUtility::crypto::sha1("abc").toHex(), QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d"));
  EXPECT_EQ(KsUtility::crypto::md5("abc").toHex(), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
  // Empty input must still digest to a full value rather than an empty one.
  EXPECT_EQ(KsUtility::crypto::md5(QByteArray()).toHex(), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
}

TEST(KsCryptoTest, SignatureVerifiesWithBothPublicKeyForms) {
  const QByteArray data("payload bytes");
  const QByteArray signature = KsUtility::crypto::rsaSignSha1(testKey(0).privatePem, data);
  // An RSA signature is as long as the modulus, so 256 bytes matches the 2048-bit test key.
  ASSERT_EQ(signature.size(), 256);
  // Makes sure the first check covers the PKCS #1 form and not SubjectPublicKeyInfo twice.
  EXPECT_TRUE(testKey(0).publicPkcs1Pem.startsWith("-----BEGIN RSA PUBLIC KEY-----"));
  EXPECT_EQ(KsUtility::crypto::rsaVerifySha1(testKey(0).publicPkcs1Pem, data, signature), VerifyResult::Verified);
  EXPECT_EQ(KsUtility::crypto::rsaVerifySha1(testKey(0).publicSpkiPem, data, signature), VerifyResult::Verified);
}

TEST(KsCryptoTest, WrongDataSignatureOrKeyIsRefused) {
  const QByteArray data("payload bytes");
  QByteArray signature = KsUtility::crypto::rsaSignSha1(testKey(0).privatePem, data);
  EXPECT_EQ(KsUtility::crypto::rsaVerifySha1(testKey(0).publicPkcs1Pem, "payload bytez", signature), VerifyResult::BadSignature);
  EXPECT_EQ(KsUtility::crypto::rsaVerifySha1(testKey(1).publicPkcs1Pem, data, signature), VerifyResult::BadSignature);
  // A signature of the wrong length is a bad signature, not a bad key.
  EXPECT_EQ(KsUtility::crypto::rsaVerifySha1(testKey(0).publicPkcs1Pem, data, signature.left(100)), VerifyResult::BadSignature);
  // Flips one bit so that the length stays right and only the contents differ.
  signature[10] = static_cast<char>(signature.at(10) ^ 1);
  EXPECT_EQ(KsUtility::crypto::rsaVerifySha1(testKey(0).publicPkcs1Pem, data, signature), VerifyResult::BadSignature);
  EXPECT_EQ(KsUtility::crypto::rsaVerifySha1("not a key", data, signature), VerifyResult::BadKey);
  EXPECT_EQ(KsUtility::crypto::rsaVerifySha1(QByteArray(), data, signature), VerifyResult::BadKey);
  // Signing needs a private key, so a public key gives an empty result.
  EXPECT_TRUE(KsUtility::crypto::rsaSignSha1(testKey(0).publicSpkiPem, data).isEmpty());
}

}  // namespace
