// Tagged item lists: small values kept in one string, each an item that
// carries a 16-bit tag, so that a record can hold optional fields of any
// length in one string field. An item is a 2-byte length (the 4-byte head
// included), a 2-byte tag and the data, little-endian; an item length of 0
// ends the list. Several items may carry one tag; the first one counts.
// Lists are values: every operation returns a new temporary and releases
// its temporary arguments.
#pragma once

#include <cstdint>

#include "runtime/strings/vstore.h"

namespace zq {

// A new item (far heap): head + data. An item longer than a string can be
// is run-time error 92.
StringVector taglist_item(uint16_t tag, StringVector data);
// The same, or the empty string when data is empty.
StringVector taglist_item_nonempty(uint16_t tag, StringVector data);
// The data of the first item with the tag, or the empty string.
StringVector taglist_get(uint16_t tag, StringVector list);
// The list without any item of the item's tag, followed by the item when it
// carries data (a 4-byte item only removes its tag). An item of 1 to 3 bytes
// is run-time error 92.
StringVector taglist_put(StringVector list, StringVector item);
// The item of one tag copied from one list into another (removed from `to`
// when `from` has none).
StringVector taglist_set(uint16_t tag, StringVector from, StringVector to);
// The list without the items of the tag.
StringVector taglist_delete(uint16_t tag, StringVector list);

}  // namespace zq
