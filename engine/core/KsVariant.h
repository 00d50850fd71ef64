#pragma once
// The engine's tagged value: numbers, object pointers, geometry values and strings, passed through
// item properties, change notifications and animations. Numbers and pointers are stored inline;
// geometry values and strings in a heap copy the variant owns. Used on the user-interface thread.

#include <cstdint>

#include "core/KsString.h"
#include "scene/KsGeometry.h"

class KsVariant {
 public:
  enum Type : std::uint32_t {
    Invalid = 0,
    Char = 1,
    UChar = 2,
    Bool = 3,
    Int = 4,
    UInt = 5,
    Double = 6,
    Float = 7,
    LongLong = 8,
    ULongLong = 9,
    Pointer = 10,
    RectF = 11,
    Rect = 12,
    PointF = 13,
    Point = 14,
    SizeF = 15,
    Size = 16,
    String = 17,
    Bytes16 = 18,  // kept by copies and cleared like the others; nothing in the engine makes one
  };

  KsVariant() = default;
  explicit KsVariant(signed char value);
  explicit KsVariant(unsigned char value);
  explicit KsVariant(bool value);
  explicit KsVariant(int value);
  explicit KsVariant(unsigned value);
  explicit KsVariant(double value);
  explicit KsVariant(float value);
  explicit KsVariant(long long value);
  explicit KsVariant(unsigned long long value);
  explicit KsVariant(void* value);
  explicit KsVariant(const KsRectF& value);
  explicit KsVariant(const KsRect& value);
  explicit KsVariant(const KsPointF& value);
  explicit KsVariant(const KsPoint& value);
  explicit KsVariant(const KsSizeF& value);
  explicit KsVariant(const KsSize& value);
  explicit KsVariant(const KsString& value);
  KsVariant(const KsVariant& other);
  KsVariant& operator=(const KsVariant& other);
  ~KsVariant();

  Type type() const { return static_cast<Type>(m_typeWord & kTypeMask); }
  bool isNull() const { return (m_typeWord & kNullFlag) != 0; }
  // Frees the heap copy; the variant becomes null and of type Invalid.
  void clear();

  // Exact getters: the value when the type is exactly theirs, else the type's zero with *ok false.
  signed char toChar(bool* ok = nullptr) const;
  unsigned char toUChar(bool* ok = nullptr) const;
  bool toBool(bool* ok = nullptr) const;
  int exactInt(bool* ok = nullptr) const;
  unsigned toUInt(bool* ok = nullptr) const;
  double exactDouble(bool* ok = nullptr) const;
  float toFloat(bool* ok = nullptr) const;
  long long toLongLong(bool* ok = nullptr) const;
  unsigned long long toULongLong(bool* ok = nullptr) const;
  void* toPointer(bool* ok = nullptr) const;
  KsRectF toRectF(bool* ok = nullptr) const;
  KsRect toRect(bool* ok = nullptr) const;  // the null rectangle 0, 0, -1, -1 for other types
  KsPointF toPointF(bool* ok = nullptr) const;
  KsPoint toPoint(bool* ok = nullptr) const;
  KsSizeF toSizeF(bool* ok = nullptr) const;
  KsSize toSize(bool* ok = nullptr) const;
  KsString toString(bool* ok = nullptr) const;

  // Converting getters for the numeric types; other types as the exact getter.
  double toDouble(bool* ok = nullptr) const;
  // Doubles and floats truncate toward zero; NaN gives 0 and values beyond 32 bits saturate.
  int toInt(bool* ok = nullptr) const;

 private:
  static constexpr std::uint32_t kTypeMask = 0x3FFFFFFF;
  static constexpr std::uint32_t kKeptFlag = 0x40000000;  // never set or changed by the engine
  static constexpr std::uint32_t kNullFlag = 0x80000000;

  struct Bytes16Value {
    unsigned char bytes[16];
  };

  union Payload {
    signed char c;
    unsigned char uc;
    bool b;
    int i;
    unsigned u;
    double d;
    float f;
    long long ll;
    unsigned long long ull;
    void* pointer;
    KsRectF* rectF;
    KsRect* rect;
    KsPointF* pointF;
    KsPoint* point;
    KsSizeF* sizeF;
    KsSize* size;
    KsString* string;
    Bytes16Value* bytes16;
  };

  void setType(Type type) { m_typeWord = (m_typeWord & kKeptFlag) | type; }
  bool has(Type type, bool* ok) const;
  void copyValue(const KsVariant& other);

  Payload m_payload {};
  std::uint32_t m_typeWord { kNullFlag };
};
