#pragma once
// The stream scripts make with "BinaryStream32"; byte arrays reach scripts in it. It reads and
// writes like KsBinaryStream, whose 32-bit counts it shares.

#include "uiforge/KsBinaryStream.h"

class KsBinaryStream32 : public KsBinaryStream {
  Q_OBJECT

 public:
  using KsBinaryStream::KsBinaryStream;
};
