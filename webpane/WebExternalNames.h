#pragma once
// The fixed table of the members page script may call on window.external, and their dispatch ids:
// the main table from 769, the guild table from 305.

#include <vector>

namespace webpane {

// The dispatch id of a member name (exact, case-sensitive), or -1 for a name in neither table or a
// null name.
int WebExternalId(const char16_t* name);

// Every member name, main table first, each in table order.
const std::vector<const char16_t*>& WebExternalNames();

}  // namespace webpane
