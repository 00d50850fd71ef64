#include "core/KsVariant.h"

namespace {

// Copies a heap value into the block the target already owns, or into a new one.
template <typename T>
void CopyHeap(T*& target, const T* source, bool reuse) {
  // Reuse needs both a caller that knows the types match and a block already present; a null
  // target always gets a fresh allocation.
  if (reuse && target != nullptr) {
    *target = *source;
  } else {
    target = new T(*source);
  }
}

template <typename T>
T Converted(bool* ok, T value) {
  // Every converting case succeeds, so the value passes through unchanged with ok set to true.
  if (ok != nullptr) *ok = true;
  return value;
}

}  // namespace

// The scalar constructors set only the type, replacing the default word, so the null flag stays
// only on default-constructed or cleared variants.
KsVariant::KsVariant(signed char value) : m_typeWord(Char) { m_payload.c = value; }
KsVariant::KsVariant(unsigned char value) : m_typeWord(UChar) { m_payload.uc = value; }
KsVariant::KsVariant(bool value) : m_typeWord(Bool) { m_payload.b = value; }
KsVariant::KsVariant(int value) : m_typeWord(Int) { m_payload.i = value; }
KsVariant::KsVariant(unsigned value) : m_typeWord(UInt) { m_payload.u = value; }
KsVariant::KsVariant(double value) : m_typeWord(Double) { m_payload.d = value; }
KsVariant::KsVariant(float value) : m_typeWord(Float) { m_payload.f = value; }
KsVariant::KsVariant(long long value) : m_typeWord(LongLong) { m_payload.ll = value; }
KsVariant::KsVariant(unsigned long long value) : m_typeWord(ULongLong) { m_payload.ull = value; }
KsVariant::KsVariant(void* value) : m_typeWord(Pointer) { m_payload.pointer = value; }
// These heap-held types own the copy made here; the destructor's clear deletes it according to the
// type.
KsVariant::KsVariant(const KsRectF& value) : m_typeWord(RectF) { m_payload.rectF = new KsRectF(value); }
KsVariant::KsVariant(const KsRect& value) : m_typeWord(Rect) { m_payload.rect = new KsRect(value); }
KsVariant::KsVariant(const KsPointF& value) : m_typeWord(PointF) { m_payload.pointF = new KsPointF(value); }
KsVariant::KsVariant(const KsPoint& value) : m_typeWord(Point) { m_payload.point = new KsPoint(value); }
KsVariant::KsVariant(const KsSizeF& value) : m_typeWord(SizeF) { m_payload.sizeF = new KsSizeF(value); }
KsVariant::KsVariant(const KsSize& value) : m_typeWord(Size) { m_payload.size = new KsSize(value); }
KsVariant::KsVariant(const KsString& value) : m_typeWord(String) { m_payload.string = new KsString(value); }

// The default member initialisers run first and leave a null Invalid variant, so a heap-typed
// source never matches and copyValue allocates a new block instead of writing through a zeroed
// pointer.
KsVariant::KsVariant(const KsVariant& other) { *this = other; }

KsVariant::~KsVariant() { clear(); }

void KsVariant::clear() {
  // Only the heap-held types free anything; inline types and Pointer own nothing, so a Pointer
  // variant's target is never deleted.
  switch (type()) {
    case RectF: delete m_payload.rectF; break;
    case Rect: delete m_payload.rect; break;
    case PointF: delete m_payload.pointF; break;
    case Point: delete m_payload.point; break;
    case SizeF: delete m_payload.sizeF; break;
    case Size: delete m_payload.size; break;
    case String: delete m_payload.string; break;
    case Bytes16: delete m_payload.bytes16; break;
    default: break;
  }
  // Zeroing the union leaves no pointer to the freed block behind.
  m_payload = Payload {};
  setType(Invalid);
  // setType keeps the kept flag and the null flag is then added, so a cleared Int variant with the
  // kept flag goes from 0x40000004 to 0xC0000000.
  m_typeWord |= kNullFlag;
}

KsVariant& KsVariant::operator=(const KsVariant& other) {
  if (&other == this) return *this;
  // With a different type the old heap block cannot be reused and would be lost when copyValue
  // overwrites the union, so it is freed first.
  if (type() != other.type()) clear();
  copyValue(other);
  // The type and null flag come from the source, but this variant's own kept flag stays:
  // 0x40000004 assigned from a String, 0x00000011, becomes 0x40000011.
  m_typeWord = (m_typeWord & kKeptFlag) | (other.m_typeWord & ~kKeptFlag);
  return *this;
}

void KsVariant::copyValue(const KsVariant& other) {
  // Only a variant of the source's type still holds a heap block here: it is reused.
  const bool reuse = type() == other.type();
  switch (other.type()) {
    case RectF: CopyHeap(m_payload.rectF, other.m_payload.rectF, reuse); break;
    case Rect: CopyHeap(m_payload.rect, other.m_payload.rect, reuse); break;
    case PointF: CopyHeap(m_payload.pointF, other.m_payload.pointF, reuse); break;
    case Point: CopyHeap(m_payload.point, other.m_payload.point, reuse); break;
    case SizeF: CopyHeap(m_payload.sizeF, other.m_payload.sizeF, reuse); break;
    case Size: CopyHeap(m_payload.size, other.m_payload.size, reuse); break;
    case String: CopyHeap(m_payload.string, other.m_payload.string, reuse); break;
    case Bytes16: CopyHeap(m_payload.bytes16, other.m_payload.bytes16, reuse); break;
    case Invalid: break;
    // The inline types copy the whole union, which covers every scalar and Pointer whatever member
    // was last written.
    default: m_payload = other.m_payload; break;
  }
}

bool KsVariant::has(Type wanted, bool* ok) const {
  const bool present = type() == wanted;
  // ok mirrors the result, so exact getters report false for any other type, Invalid included.
  if (ok != nullptr) *ok = present;
  return present;
}

signed char KsVariant::toChar(bool* ok) const { return has(Char, ok) ? m_payload.c : 0; }
unsigned char KsVariant::toUChar(bool* ok) const { return has(UChar, ok) ? m_payload.uc : 0; }
bool KsVariant::toBool(bool* ok) const { return has(Bool, ok) ? m_payload.b : false; }
int KsVariant::exactInt(bool* ok) const { return has(Int, ok) ? m_payload.i : 0; }
unsigned KsVariant::toUInt(bool* ok) const { return has(UInt, ok) ? m_payload.u : 0; }
double KsVariant::exactDouble(bool* ok) const { return has(Double, ok) ? m_payload.d : 0.0; }
float KsVariant::toFloat(bool* ok) const { return has(Float, ok) ? m_payload.f : 0.0F; }
long long KsVariant::toLongLong(bool* ok) const { return has(LongLong, ok) ? m_payload.ll : 0; }
unsigned long long KsVariant::toULongLong(bool* ok) const { return has(ULongLong, ok) ? m_payload.ull : 0; }
void* KsVariant::toPointer(bool* ok) const { return has(Pointer, ok) ? m_payload.pointer : nullptr; }
KsRectF KsVariant::toRectF(bool* ok) const { return has(RectF, ok) ? *m_payload.rectF : KsRectF(); }
KsRect KsVariant::toRect(bool* ok) const { return has(Rect, ok) ? *m_payload.rect : KsRect(); }
KsPointF KsVariant::toPointF(bool* ok) const { return has(PointF, ok) ? *m_payload.pointF : KsPointF(); }
KsPoint KsVariant::toPoint(bool* ok) const { return has(Point, ok) ? *m_payload.point : KsPoint(); }
KsSizeF KsVariant::toSizeF(bool* ok) const { return has(SizeF, ok) ? *m_payload.sizeF : KsSizeF(); }
KsSize KsVariant::toSize(bool* ok) const { return has(Size, ok) ? *m_payload.size : KsSize(); }
KsString KsVariant::toString(bool* ok) const { return has(String, ok) ? *m_payload.string : KsString(); }

double KsVariant::toDouble(bool* ok) const {
  // Each numeric type converts with ok set to true; Double itself and every non-numeric type fall
  // to exactDouble, which gives the stored double or 0.0 with ok false. For example, an Int 7
  // gives 7.0, and a String gives 0.0 with ok false.
  switch (type()) {
    case Char: return Converted(ok, static_cast<double>(m_payload.c));
    case UChar: return Converted(ok, static_cast<double>(m_payload.uc));
    case Bool: return Converted(ok, m_payload.b ? 1.0 : 0.0);
    case Int: return Converted(ok, static_cast<double>(m_payload.i));
    case UInt: return Converted(ok, static_cast<double>(m_payload.u));
    case Float: return Converted(ok, static_cast<double>(m_payload.f));
    case LongLong: return Converted(ok, static_cast<double>(m_payload.ll));
    case ULongLong: return Converted(ok, static_cast<double>(m_payload.ull));
    default: return exactDouble(ok);
  }
}

int KsVariant::toInt(bool* ok) const {
  switch (type()) {
    case Char: return Converted(ok, static_cast<int>(m_payload.c));
    case UChar: return Converted(ok, static_cast<int>(m_payload.uc));
    case Bool: return Converted(ok, m_payload.b ? 1 : 0);
    case UInt: return Converted(ok, static_cast<int>(m_payload.u));
    case Double: return Converted(ok, static_cast<int>(ksTruncate(m_payload.d)));
    case Float: return Converted(ok, static_cast<int>(ksTruncate(m_payload.f)));
    case LongLong: return Converted(ok, static_cast<int>(static_cast<std::uint32_t>(m_payload.ll)));
    case ULongLong: return Converted(ok, static_cast<int>(static_cast<std::uint32_t>(m_payload.ull)));
    default: return exactInt(ok);
  }
}
