// Items, results and tuples as XML text, in the layout that the settings choose.
#pragma once

#include <string>
#include <string_view>

#include "datamodel/sequence.hpp"
#include "foundations/formatter.hpp"

namespace korvu::datamodel {

// The result of a statement and a line end. Where well-formed output is asked for, anything but one
// element or document is wrapped in xq:result.
void fserialize_result(formatter& out, const sequence& result);

// The prefix, the result with its line end, and another line end.
void fserialize_in_result(formatter& out, std::string_view prefix, const sequence& result);
std::string serialize_in_result(std::string_view prefix, const sequence& result);

// The prefix, the items, never wrapped, and a line end.
void fserialize_value(formatter& out, std::string_view prefix, const sequence& value);
std::string serialize_value(std::string_view prefix, const sequence& value);

std::string serialize_tuple(const tuple& record);
// A line for each tuple of a stream; for any other sequence, serialize_value.
std::string serialize_extended_value(std::string_view prefix, const sequence& value);

// A namespace declaration for each output prefix that is not built in.
void fserialize_nstable(formatter& out);

}  // namespace korvu::datamodel
