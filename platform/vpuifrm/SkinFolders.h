#pragma once
// The skin folders registered for every manager, in the order given.

#include <filesystem>
#include <vector>

namespace vp {
namespace dui {

class SkinFolders {
 public:
  // False when it is not a folder; a folder given again keeps its place.
  static bool add(const std::filesystem::path& folder);
  static std::vector<std::filesystem::path> list();
};

}  // namespace dui
}  // namespace vp
