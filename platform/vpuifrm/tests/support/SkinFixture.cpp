/*
 * Makes a fresh temporary skin folder with layouts and images subfolders and writes layout XML and
 * solid-colour PNG strips into it. It keeps images/images.xml listing every image written so far,
 * and lazily makes a manager that the destructor destroys before deleting the folder. The free
 * functions drive a window from the test thread: Pump and RunSoon work inside the message loop,
 * Click and MoveTo send pointer messages, and WindowPixels reads back what the window drew.
 */
#include "support/SkinFixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <map>

#include <QImage>

#include "kernel/TextConversion.h"
#include "testing/WaitUntil.h"
#include "user/User.h"
#include "vpuifrm/VPDUIManager.h"

namespace vpuifrm_testing {

SkinFixture::SkinFixture() {
  char pattern[] = "/tmp/vpuifrm-skin-XXXXXX";
  // mkdtemp rewrites the XXXXXX in the array in place, so afterwards pattern holds the created
  // folder's name.
  if (mkdtemp(pattern) != nullptr) m_folder = pattern;
  std::filesystem::create_directories(m_folder / "layouts");
  std::filesystem::create_directories(m_folder / "images");
}

SkinFixture::~SkinFixture() {
  // The manager goes first, while the folder it reads still exists; the error_code overload keeps
  // remove_all from throwing in a destructor.
  if (m_manager != 0) vpdui_mgr_destroy(m_manager);
  std::error_code error;
  std::filesystem::remove_all(m_folder, error);
}

std::u16string SkinFixture::folderText() const { return winport::Utf8ToUtf16(m_folder.string()); }

void SkinFixture::writeLayout(const std::string& id, const std::string& xml) {
  std::ofstream(m_folder / "layouts" / (id + ".xml")) << xml;
}

void SkinFixture::writeImage(const std::string& name, int frameWidth, int height,
                             const std::vector<std::uint32_t>& frames, int grid, std::uint32_t border) {
  // Frames sit side by side: frameWidth 4, height 3 and two colours make an 8 x 3 image, frame 1
  // filling columns 4 to 7.
  QImage image(frameWidth * static_cast<int>(frames.size()), height, QImage::Format_ARGB32);
  for (int frame = 0; frame < static_cast<int>(frames.size()); ++frame) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < frameWidth; ++x) {
        // With grid 1 in that example, only pixels (1,1) and (2,1) of each frame take its colour;
        // the rest are border.
        const bool edge = x < grid || y < grid || x >= frameWidth - grid || y >= height - grid;
        image.setPixel(frame * frameWidth + x, y, edge ? border : frames[frame]);
      }
    }
  }
  image.save(QString::fromStdString((m_folder / "images" / (name + ".png")).string()), "PNG");
  // Example: name "btn", two frames and grid 2 give <image name="btn" strip="2" grid="2,2,2,2"/>.
  std::string entry = "<image name=\"" + name + "\" strip=\"" + std::to_string(frames.size()) + "\"";
  if (grid > 0) {
    const std::string g = std::to_string(grid);
    entry += " grid=\"" + g + "," + g + "," + g + "," + g + "\"";
  }
  m_imageEntries.push_back(entry + "/>");
  // The whole table is rewritten for each image, so it lists every image this fixture has written.
  writeImageTable();
}

void SkinFixture::writeImageTable() {
  std::ofstream table(m_folder / "images" / "images.xml");
  table << "<images>\n";
  for (const std::string& entry : m_imageEntries) table << "  " << entry << "\n";
  table << "</images>\n";
}

unsigned SkinFixture::manager() {
  if (m_manager == 0) m_manager = vpdui_mgr_create(folderText().c_str());
  return m_manager;
}

void Pump() {
  MSG message {};
  // Capped at 10000 so a message that keeps posting itself cannot hang a test.
  for (int i = 0; i < 10000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

namespace {

// Waits in these tests dispatch the window messages (and with them Qt's events) between checks.
class MessagePumpEnvironment : public testing::Environment {
 public:
  void SetUp() override { ks_testing::SetWaitPump(&Pump); }
};

const testing::Environment* const g_pumping = testing::AddGlobalTestEnvironment(new MessagePumpEnvironment);

}  // namespace

namespace {

std::map<UINT_PTR, std::function<void()>>& SoonWork() {
  static std::map<UINT_PTR, std::function<void()>> work;
  return work;
}

void RunSoonTimer(HWND, UINT, UINT_PTR id, DWORD) {
  // A thread timer repeats until killed, so it is killed first and the work runs once.
  KillTimer(nullptr, id);
  const auto found = SoonWork().find(id);
  if (found == SoonWork().end()) return;
  // The work is moved out and its entry erased before it runs, so it may call RunSoon itself
  // without disturbing the map entry being used.
  const std::function<void()> work = std::move(found->second);
  SoonWork().erase(found);
  work();
}

}  // namespace

void RunSoon(std::function<void()> work, UINT milliseconds) {
  const UINT_PTR id = SetTimer(nullptr, 0, milliseconds, &RunSoonTimer);
  ASSERT_NE(id, 0u);
  SoonWork()[id] = std::move(work);
}

void Click(HWND window, int x, int y) {
  const LPARAM at = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
  SendMessageW(window, WM_MOUSEMOVE, 0, at);
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  // The press may destroy the window (a close button, say), so the release goes only to a window
  // that still exists.
  if (IsWindow(window)) SendMessageW(window, WM_LBUTTONUP, 0, at);
}

void MoveTo(HWND window, int x, int y) {
  SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

std::vector<std::uint32_t> WindowPixels(HWND window, int* width, int* height) {
  RECT client {};
  GetClientRect(window, &client);
  *width = client.right;
  *height = client.bottom;
  std::vector<std::uint32_t> pixels;
  if (*width <= 0 || *height <= 0) return pixels;
  BITMAPINFO info {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = *width;
  // A negative height asks for a top-down bitmap, so row 0 is the top of the client area and pixel
  // (x,y) sits at index y*width+x.
  info.bmiHeader.biHeight = -*height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HDC memory = CreateCompatibleDC(nullptr);
  const HGDIOBJ previous = SelectObject(memory, bitmap);
  const HDC source = GetDC(window);
  BitBlt(memory, 0, 0, *width, *height, source, 0, 0, SRCCOPY);
  ReleaseDC(window, source);
  const auto* words = static_cast<const std::uint32_t*>(bits);
  pixels.assign(words, words + static_cast<std::size_t>(*width) * *height);
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(bitmap);
  return pixels;
}

std::uint32_t PixelAt(HWND window, int x, int y) {
  int width = 0;
  int height = 0;
  const std::vector<std::uint32_t> pixels = WindowPixels(window, &width, &height);
  // A point outside the client area, or a window with no area, reads as 0.
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return pixels[static_cast<std::size_t>(y) * width + x];
}

}  // namespace vpuifrm_testing
