#pragma once
// Archive bombs made at test time: a 7z archive of a few kilobytes whose files are zeros that
// unpack to far more. The zeros are compressed as they are written, never held whole.

#include <QByteArray>

namespace ks_test_bombs {

// `entries` files named "zeros<n>", each `bytesEach` bytes of zeros.
QByteArray ZeroBomb(int entries, qint64 bytesEach);

}  // namespace ks_test_bombs
