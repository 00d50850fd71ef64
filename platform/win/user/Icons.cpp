/*
 * Keeps registered PNG icons in one process-wide table guarded by a single mutex. Each (module,
 * id) key maps to an index in the image vector, and a handle is computed from that index.
 * RegisterIconResource decodes the bytes and adds or replaces an image. LoadIconW turns a key into
 * its handle, and IconImage turns a handle back into its image, as used by window presenters.
 */
#include "user/Icons.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <QImage>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "user/DefaultHandlers.h"

namespace {

// Icon handles are ids: this base plus four per registered icon, never reused.
constexpr std::uintptr_t kIconHandleBase = 0x7E000000;
constexpr std::uintptr_t kHandleStep = 4;

struct IconTable {
  std::mutex lock;
  std::map<std::pair<HINSTANCE, WORD>, std::size_t> byName;
  std::vector<QImage> images;  // by handle index
};

IconTable& Table() {
  // Never destroyed: windows may set icons while the process ends.
  static auto* table = new IconTable();
  return *table;
}

}  // namespace

namespace winport {

bool RegisterIconResource(HINSTANCE module, WORD id, const void* png, std::size_t size) {
  // QImage::fromData takes an int length, so larger sizes are refused before the cast.
  if (png == nullptr || size == 0 || size > static_cast<std::size_t>(INT32_MAX)) return false;
  const QImage image = QImage::fromData(static_cast<const uchar*>(png), static_cast<int>(size));
  if (image.isNull()) return false;
  IconTable& table = Table();
  std::lock_guard<std::mutex> lock(table.lock);
  const auto found = table.byName.find({module, id});
  if (found != table.byName.end()) {
    // Replacing keeps the index, so handles already given out now show the new image.
    table.images[found->second] = image;
  } else {
    // A new icon takes the next index: the third one registered gets index 2, that is handle
    // 0x7E000000 + 2 * 4 = 0x7E000008.
    table.byName.emplace(std::make_pair(module, id), table.images.size());
    table.images.push_back(image);
  }
  return true;
}

QImage IconImage(HICON icon) {
  const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(icon);
  IconTable& table = Table();
  std::lock_guard<std::mutex> lock(table.lock);
  // A handle off the base or the four-step grid, or past the table's end, gives a null image.
  if (value < kIconHandleBase || (value - kIconHandleBase) % kHandleStep != 0) return QImage();
  const std::size_t index = (value - kIconHandleBase) / kHandleStep;
  return index < table.images.size() ? table.images[index] : QImage();
}

}  // namespace winport

HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
  // Only integer names can match, since keys are numeric ids; a string name always ends in the
  // error.
  if (IS_INTRESOURCE(name)) {
    const WORD id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    IconTable& table = Table();
    std::lock_guard<std::mutex> lock(table.lock);
    const auto found = table.byName.find({module, id});
    if (found != table.byName.end()) {
      return reinterpret_cast<HICON>(kIconHandleBase + found->second * kHandleStep);
    }
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}
