// Operations on type expressions. Whatever needs the schema is settled while linking.
#include "evaluation/cast.hpp"
#include "evaluation/operations/plain.hpp"
#include "foundations/syntax/print_core.hpp"
#include "types/algebra/simplification.hpp"
#include "types/algebra/typeutil.hpp"

namespace korvu::plain {
namespace {

struct cast_target {
  bool accepts_empty;
  std::optional<atomic_type> type;  // absent where the target is no atomic type
};

// An atomic type answers for itself and accepts an empty operand. Any other target is simplified
// and factored first, so that `xs:int?` yields the type xs:int, while the question whether nothing
// at all is acceptable is put to the whole target.
cast_target target_of(const schema& types, const model_ptr& target) {
  if (const auto* atomic = target->as<AtomicModel>()) return {true, atomic->type};
  const model_ptr prime =
      typeutil::factor(types, simplification::rec_simplify_ty(types, target)).prime;
  const auto* atomic = prime->as<AtomicModel>();
  return {typeutil::is_anyatomic_optional(types, target),
          atomic ? std::optional(atomic->type) : std::nullopt};
}

[[noreturn]] void throw_bad_cast(const cexpr_ptr& node, const char* reason) {
  throw error::query(error::Expr_Error, node->loc,
                     "Cast: " + bprintf(print::print_core_expr, node) + reason);
}

// An error in the schema belongs to the expression that needs it, which may never be run.
template <typename Link>
operand link_or_defer(Link link_it) {
  try {
    return link_it();
  } catch (const error::query& raised) {
    // Only errors raised by the linking itself arrive here. In a branch that is not chosen such an
    // error stays silent, and elsewhere it is thrown when the operand is evaluated.
    return failure(raised);
  }
}

}  // namespace

operand link(linker& state, const cexpr_ptr& node, const CCast& conversion) {
  return link_or_defer([&] {
    // The captures are computed during linking, inside the deferral, so an error in the target
    // type or in linking the operand is put off. The body runs later and throws directly.
    return make_action([node, target = target_of(state.types().schemaenv(), conversion.type),
                        source = state.link(conversion.operand),
                        namespaces = state.namespaces()](frame variables, sequence& out) {
      const evaluated value(source, variables);
      // Must precede the size test, which would reject an empty operand. With the target
      // `xs:int?`, no item gives an empty result and two items give an error.
      if (value->empty() && target.accepts_empty) return;
      if (value->size() != 1 || !value->front().is_atomic()) {
        throw_bad_cast(node, " not applied to a single atomic value");
      }
      if (!target.type) throw_bad_cast(node, " to a non-simple type");
      out.push_back(cast::eval_cast(namespaces, *target.type, value->front().get_atomic()));
    });
  });
}

operand link(linker& state, const cexpr_ptr&, const CTreat& treat) {
  return state.link(treat.operand);
}

operand link(linker&, const cexpr_ptr&, const CValidate&) {
  return failure(error::query(error::Prototype_Error,
                              "XML Schema validation not implemented as an expression"));
}

operand link(linker& state, const cexpr_ptr&, const CAssertSubtype& test) {
  return link_or_defer([&] {
    // Both types are fixed, so the answer is worked out once, and evaluations just repeat the
    // boolean.
    return constant(item::of<AtomicBoolean>(
        typeutil::is_subtype_of(state.types().schemaenv(), test.left, test.right)));
  });
}

operand link(linker&, const cexpr_ptr&, const CAssertIntersect&) {
  return failure(
      error::query(error::Prototype_Error, "Intersection between types not handled yet"));
}

}  // namespace korvu::plain
