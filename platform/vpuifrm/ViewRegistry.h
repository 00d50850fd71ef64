#pragma once
// The handles of views: registry ids, never reused, that name a view for as long as it lives.

#include "base/WinTypes.h"

namespace vp {
namespace dui {

class View;

class ViewRegistry {
 public:
  static unsigned add(View* view);
  static void remove(unsigned handle);
  // Null once the view is gone.
  static View* find(unsigned handle);
};

}  // namespace dui
}  // namespace vp
