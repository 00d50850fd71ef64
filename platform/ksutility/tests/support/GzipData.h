#pragma once
// gzip data made at test time: ordinary members, and bombs of zeros that inflate far past their size.

#include <QByteArray>

namespace ks_test_bombs {

// One gzip member holding the bytes.
QByteArray GzipOf(const QByteArray& bytes);

// One gzip member of count zero bytes, compressed as it is made (never held whole): about a
// thousandth of count.
QByteArray GzipOfZeros(qint64 count);

}  // namespace ks_test_bombs
