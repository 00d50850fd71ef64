#pragma once
// Skins for the tests of skinned windows: a fresh folder with the layouts and images a test
// writes (images are strips of solid frames), a manager over it, clicks as the window system
// delivers them, and the pixels a window shows. ks_testing::WaitUntil dispatches the window
// messages in these tests. On the test thread, the GUI thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/WinTypes.h"

namespace vpuifrm_testing {

class SkinFixture {
 public:
  SkinFixture();
  ~SkinFixture();
  SkinFixture(const SkinFixture&) = delete;
  SkinFixture& operator=(const SkinFixture&) = delete;

  const std::filesystem::path& folder() const { return m_folder; }
  std::u16string folderText() const;
  // Writes layouts/<id>.xml.
  void writeLayout(const std::string& id, const std::string& xml);
  // Writes images/<name>.png: one solid frame of each colour (ARGB), side by side, each
  // frameWidth x height; with a grid, the frames' outer `grid` pixels are `border` instead.
  void writeImage(const std::string& name, int frameWidth, int height, const std::vector<std::uint32_t>& frames,
                  int grid = 0, std::uint32_t border = 0);
  // A manager over the folder, made on first use and destroyed with the fixture.
  unsigned manager();

 private:
  void writeImageTable();

  std::filesystem::path m_folder;
  std::vector<std::string> m_imageEntries;
  unsigned m_manager = 0;
};

// Dispatches what is queued now.
void Pump();
// A press and a release at a client point, sent as the window system sends them.
void Click(HWND window, int x, int y);
// The pointer moved to a client point.
void MoveTo(HWND window, int x, int y);
// Runs the work from a thread timer of this thread once about `milliseconds` have passed: from
// inside whatever message loop runs then (a modal one too).
void RunSoon(std::function<void()> work, UINT milliseconds = 10);
// The window's pixels (premultiplied ARGB as 0xAARRGGBB), read back through its DC.
std::vector<std::uint32_t> WindowPixels(HWND window, int* width, int* height);
std::uint32_t PixelAt(HWND window, int x, int y);

}  // namespace vpuifrm_testing
