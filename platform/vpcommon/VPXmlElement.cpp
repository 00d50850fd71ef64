/*
 * Wraps a pugixml node that is either an element or empty, so look-ups on an invalid handle return
 * empty results. Number attributes go through ParseWholeNumber, which splits the text into a sign
 * and a 64-bit magnitude. intAttribute then narrows that to a 32-bit word, and
 * wholeNumberAttribute to an int64 that saturates.
 */
#include "vpcommon/VPXmlElement.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace vp {

// Any node that is not an element, such as text or a comment, becomes the empty handle.
VPXmlElement::VPXmlElement(pugi::xml_node node) : m_node(node.type() == pugi::node_element ? node : pugi::xml_node()) {}

bool VPXmlElement::isValid() const { return !m_node.empty(); }

std::string VPXmlElement::name() const { return m_node.name(); }

VPXmlElement VPXmlElement::firstChildElement(const char* name) const {
  return VPXmlElement(m_node.child(name));
}

VPXmlElement VPXmlElement::nextSiblingElement(const char* name) const {
  return VPXmlElement(m_node.next_sibling(name));
}

VPXmlElement VPXmlElement::nextSiblingElement() const {
  // pugixml's next_sibling(name) must not be given a null name: walk the siblings instead.
  pugi::xml_node node = m_node.next_sibling();
  while (!node.empty() && node.type() != pugi::node_element) node = node.next_sibling();
  return VPXmlElement(node);
}

namespace {

struct WholeNumber {
  bool negative = false;
  std::uint64_t magnitude = 0;  // UINT64_MAX for any larger one
};

// Decimal, or hexadecimal after "0x", with an optional sign and nothing around it.
std::optional<WholeNumber> ParseWholeNumber(const char* text) {
  const char* end = text + std::strlen(text);
  WholeNumber number;
  // Only one sign is stripped; from_chars into an unsigned type refuses a second one, so "+-7"
  // fails.
  number.negative = *text == '-';
  if (number.negative || *text == '+') ++text;
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  // from_chars takes no leading space and must reach the end, so " 7", "7 " and a bare "0x" are
  // all refused.
  const std::from_chars_result read = std::from_chars(text, end, number.magnitude, base);
  if (read.ptr != end) return std::nullopt;
  // On overflow from_chars still moves ptr past all the digits, so the end check passes and the
  // magnitude saturates: 99999999999999999999 becomes UINT64_MAX.
  if (read.ec == std::errc::result_out_of_range) {
    number.magnitude = UINT64_MAX;
  } else if (read.ec != std::errc()) {
    return std::nullopt;
  }
  return number;
}

}  // namespace

int VPXmlElement::intAttribute(const char* name) const {
  const std::optional<WholeNumber> number = ParseWholeNumber(m_node.attribute(name).value());
  // Magnitudes above 0xFFFFFFFF give 0, so 0x100000000 and a saturated value both read as 0.
  if (!number || number->magnitude > 0xFFFFFFFFull) return 0;
  // The sign is applied in 64 bits before the cut to 32: -4294967295 leaves the word 1, and
  // 0xFFFFFFFF becomes -1 once the word is read as a two's-complement int.
  const std::uint32_t word = static_cast<std::uint32_t>(number->negative ? 0 - number->magnitude : number->magnitude);
  return static_cast<int>(word);
}

std::optional<std::int64_t> VPXmlElement::wholeNumberAttribute(const char* name) const {
  const std::optional<WholeNumber> number = ParseWholeNumber(m_node.attribute(name).value());
  if (!number) return std::nullopt;
  constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(INT64_MAX);
  // Positive magnitudes above INT64_MAX saturate to it.
  if (!number->negative) return static_cast<std::int64_t>(std::min(number->magnitude, kLargest));
  // A magnitude of exactly 2^63 also lands here, and INT64_MIN is its true value; smaller
  // magnitudes negate without overflow, and "-0" gives 0.
  if (number->magnitude > kLargest) return INT64_MIN;
  return -static_cast<std::int64_t>(number->magnitude);
}

double VPXmlElement::doubleAttribute(const char* name) const {
  const char* text = m_node.attribute(name).value();
  const char* end = text + std::strlen(text);
  double value = 0.0;
  // The double overload of from_chars ignores the locale and accepts exponents: 1e-2 reads as
  // 0.01, while "0,5" stops at the comma and fails the end check.
  const std::from_chars_result read = std::from_chars(text, end, value);
  return read.ec == std::errc() && read.ptr == end ? value : 0.0;
}

bool VPXmlElement::attribute(const char* name, std::string* value) const {
  pugi::xml_attribute found = m_node.attribute(name);
  if (found.empty()) return false;
  // A null value pointer only asks whether the attribute exists.
  if (value != nullptr) *value = found.value();
  return true;
}

}  // namespace vp
