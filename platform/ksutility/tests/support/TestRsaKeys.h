#pragma once
// RSA key pairs made at test time, once per build (no private key is ever kept in the repository).

#include <QByteArray>

namespace ks_test_keys {

struct TestKeyPair {
  QByteArray privatePem;
  QByteArray publicPkcs1Pem;  // "RSA PUBLIC KEY"
  QByteArray publicSpkiPem;   // "PUBLIC KEY"
};

// Three different 2048-bit key pairs (index 0 to 2), the same in every process of a build.
const TestKeyPair& testKey(int index);

}  // namespace ks_test_keys
