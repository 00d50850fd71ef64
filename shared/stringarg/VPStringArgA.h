#pragma once
// The caller's side of the 8-bit string sink: built on the caller's stack around a string the caller
// owns, for the length of one call. Compiled into every library that makes such wrappers.

#include <string>

#include "stringarg/IVPStringArgA.h"

namespace vp {

class VPStringArgRefA : public IVPStringArgA {
 public:
  explicit VPStringArgRefA(std::string& target) : m_target(&target) {}

 protected:
  ~VPStringArgRefA() = default;
  std::string* m_target;  // borrowed; never freed or re-seated
};

class VPStringArgA final : public VPStringArgRefA {
 public:
  explicit VPStringArgA(std::string& target) : VPStringArgRefA(target) {}

  int assign(const char* text, int length) override {
    if (text == nullptr || text[0] == 0) {
      m_target->clear();
    } else if (length < 0) {  // -1 means the whole text; other negatives would overrun it
      m_target->assign(text);
    } else {
      m_target->assign(text, static_cast<std::size_t>(length));
    }
    return 1;
  }

  int append(const char* text, int length) override {
    if (text == nullptr || text[0] == 0) return 0;
    if (length < 0) {
      m_target->append(text);
    } else {
      m_target->append(text, static_cast<std::size_t>(length));
    }
    return 1;
  }

  unsigned length() override { return static_cast<unsigned>(m_target->size()); }
  const char* c_str() override { return m_target->c_str(); }
};

}  // namespace vp
