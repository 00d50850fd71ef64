#pragma once
// The caller's side of a string sink, for either character width: built on the caller's stack around
// a string the caller owns, for the length of one call. Compiled into every library that makes such
// wrappers.

#include <string>

namespace vp {

template <typename Interface, typename Char>
class VPStringArgRefT : public Interface {
 public:
  explicit VPStringArgRefT(std::basic_string<Char>& target) : m_target(&target) {}

 protected:
  ~VPStringArgRefT() = default;
  std::basic_string<Char>* m_target;  // borrowed; never freed or re-seated
};

template <typename Interface, typename Char>
class VPStringArgT final : public VPStringArgRefT<Interface, Char> {
 public:
  explicit VPStringArgT(std::basic_string<Char>& target) : VPStringArgRefT<Interface, Char>(target) {}

  int assign(const Char* text, int length) override {
    if (text == nullptr || text[0] == 0) {
      this->m_target->clear();
    } else if (length < 0) {  // -1 means the whole text; other negatives would overrun it
      this->m_target->assign(text);
    } else {
      this->m_target->assign(text, static_cast<std::size_t>(length));
    }
    return 1;
  }

  int append(const Char* text, int length) override {
    if (text == nullptr || text[0] == 0) return 0;
    if (length < 0) {
      this->m_target->append(text);
    } else {
      this->m_target->append(text, static_cast<std::size_t>(length));
    }
    return 1;
  }

  unsigned length() override { return static_cast<unsigned>(this->m_target->size()); }
  const Char* c_str() override { return this->m_target->c_str(); }
};

}  // namespace vp
