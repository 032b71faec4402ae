/*
 * Compiles a node test into the fields that passes() compares, and does the slower checks by name
 * that one integer comparison cannot settle.
 */
#include "datamodel/node_filter.hpp"

#include "foundations/overloaded.hpp"

namespace korvu {

node_filter::node_filter(axis direction, const cnode_test& test) {
  match(
      test, [&](const KindTest& kind) { require_kind(kind); },
      [&](const NameTest<rqname>& name) {
        require_name(principal_node_kind(direction), name.name);
      });
}

void node_filter::require_kind(const KindTest& test) {
  switch (test.kind) {
    // Leaves kinds_ with all bits set, so every kind passes.
    case KindTest::node: break;
    case KindTest::comment: kinds_ = bit_of(CommentNode); break;
    case KindTest::text: kinds_ = bit_of(TextNode); break;
    case KindTest::processing_instruction: kinds_ = bit_of(ProcessingInstructionNode); break;
  }
  if (test.target) {
    check_ = check::target;
    target_ = *test.target;
  }
}

// For attributes, "*" in any namespace needs the kind alone, one wildcard makes a pattern for
// subtag, and a full name such as "id" is settled by comparing symbols.
void node_filter::require_name(node_kind kind, const rqname& name) {
  kind_ = kind;
  kinds_ = bit_of(kind);
  const bool is_any_local = name.local == "*";
  if (is_any_local && name.uri.is_wildcard) return;
  check_ = is_any_local || name.uri.is_wildcard ? check::pattern : check::symbol;
  symbol_ = kind == AttributeNode ? rattr_symbol::intern(DefaultElementPrefix, name).id
                                  : relem_symbol::intern(DefaultElementPrefix, name).id;
}

// Reached after the kind has matched, and just for a target or a pattern.
bool node_filter::passes_by_text(const tree& owner, node_index node) const {
  if (check_ == check::target) return owner.leaf_name(node) == target_;
  const std::uint32_t name = owner[node].name;
  return kind_ == AttributeNode ? rattr_symbol{name}.subtag({symbol_})
                                : relem_symbol{name}.subtag({symbol_});
}

}  // namespace korvu
