/*
 * Provides CreateStreamOnHGlobal, which returns a read-only IStream over a global memory block.
 * The function checks the handle through GlobalSize and builds a GlobalMemoryStream holding one
 * reference. The stream keeps a read position that Read advances and Seek sets, while Stat reports
 * the size captured at creation. Write and the other changing members return E_NOTIMPL. The block
 * is freed only by the final Release, and only when deleteOnRelease was set.
 */
#include "com/Stream.h"

#include <atomic>
#include <cstring>
#include <limits>

#include "base/ErrorCodes.h"
#include "base/LastError.h"

// These are the identifiers QueryInterface compares against; they are defined here for the
// header's extern declarations.
const IID IID_ISequentialStream {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IStream {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

class GlobalMemoryStream final : public IStream {
 public:
  // The size is fixed at construction, so the stream never sees later changes to the block's size.
  GlobalMemoryStream(HGLOBAL block, SIZE_T size, bool deleteOnRelease)
      : m_block(static_cast<const unsigned char*>(block)), m_size(size), m_deleteOnRelease(deleteOnRelease) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // All three identifiers yield the same pointer, because IStream derives from
    // ISequentialStream, which derives from IUnknown, in one chain.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ISequentialStream) || IsEqualGUID(iid, IID_IStream)) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  ULONG AddRef() override { return ++m_references; }

  ULONG Release() override {
    // The decremented value is taken once from the atomic, so only the caller that brought it to 0
    // frees the block and the object.
    const ULONG left = --m_references;
    if (left == 0) {
      if (m_deleteOnRelease) GlobalFree(const_cast<unsigned char*>(m_block));
      // The destructor is private, and objects are made only with new in CreateStreamOnHGlobal, so
      // only the last Release can end one.
      delete this;
    }
    return left;
  }

  HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
    if (buffer == nullptr) return STG_E_INVALIDPOINTER;
    // After a Seek past the end the position can exceed m_size. Available is then 0 rather than an
    // unsigned wraparound.
    const SIZE_T available = m_position < m_size ? m_size - m_position : 0;
    // Example: with a 100-byte block, position 90 and a request for 16 bytes, count is 10. The
    // position becomes 100, *read is 10, and the result is S_FALSE.
    const SIZE_T count = size < available ? size : available;
    if (count > 0) std::memcpy(buffer, m_block + m_position, count);
    m_position += count;
    if (read != nullptr) *read = static_cast<ULONG>(count);
    // Like every COM stream: reading past the end is not an error, it reads less.
    return count < size ? S_FALSE : S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    LONGLONG base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(m_position); break;
      case STREAM_SEEK_END: base = static_cast<LONGLONG>(m_size); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    // A position before the start is refused; one beyond the end is allowed and reads nothing.
    if ((move.QuadPart < 0 && base + move.QuadPart < 0) ||
        (move.QuadPart > 0 && base > std::numeric_limits<LONGLONG>::max() - move.QuadPart)) {
      // The second test guards against overflow: for a positive move, base + move must not exceed
      // the LONGLONG maximum.
      return STG_E_INVALIDFUNCTION;
    }
    // The checks above leave a non-negative sum, so the conversion to SIZE_T is exact.
    m_position = static_cast<SIZE_T>(base + move.QuadPart);
    if (newPosition != nullptr) newPosition->QuadPart = m_position;
    return S_OK;
  }

  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = STATSTG {};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = m_size;
    return S_OK;
  }

  HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT Revert() override { return E_NOTIMPL; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT Clone(IStream**) override { return E_NOTIMPL; }

 private:
  ~GlobalMemoryStream() = default;

  const unsigned char* m_block;
  SIZE_T m_size;
  SIZE_T m_position = 0;
  bool m_deleteOnRelease;
  std::atomic<ULONG> m_references {1};
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, LPSTREAM* stream) {
  if (stream == nullptr) return E_INVALIDARG;
  *stream = nullptr;
  // The out pointer is already null here, so callers see null on this failure and on every later
  // one.
  if (block == nullptr) return E_INVALIDARG;
  // GlobalSize is 0 for an unknown block too; a real empty block leaves the last error alone.
  SetLastError(ERROR_SUCCESS);
  const SIZE_T size = GlobalSize(block);
  // The block is refused only when GlobalSize returns 0 and the last error became
  // ERROR_INVALID_HANDLE. A valid empty block gives a stream that reads nothing.
  if (size == 0 && GetLastError() == ERROR_INVALID_HANDLE) return E_INVALIDARG;
  *stream = new GlobalMemoryStream(block, size, deleteOnRelease != FALSE);
  // The new object starts with one reference, and that reference belongs to the caller.
  return S_OK;
}
