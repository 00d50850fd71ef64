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
    } else {
      this->m_target->assign(text, TakenLength(text, length));
    }
    return 1;
  }

  int append(const Char* text, int length) override {
    if (text == nullptr || text[0] == 0) return 0;
    this->m_target->append(text, TakenLength(text, length));
    return 1;
  }

  unsigned length() override { return static_cast<unsigned>(this->m_target->size()); }
  const Char* c_str() override { return this->m_target->c_str(); }

 private:
  // The text up to its terminator, or up to `length` characters when that comes first: a negative
  // length means the whole text, and a length past the terminator must not read beyond it.
  static std::size_t TakenLength(const Char* text, int length) {
    std::size_t taken = 0;
    while ((length < 0 || taken < static_cast<std::size_t>(length)) && text[taken] != 0) ++taken;
    return taken;
  }
};

}  // namespace vp
