// The fresh groups of a declaration t are named _t_0, _t_1, ... in the order of their units, an
// enclosing unit before its content. These names show in messages about compiled models.
#include "types/schema/compilation.hpp"

#include <string>
#include <utility>

#include "types/automata/work_budget.hpp"
#include "types/schema/model_structure.hpp"

namespace korvu {

// Reference counted, so that the derived facts of a source schema can keep it.
struct compiled_form : ref_counted {
  compiled_schema types;
};

namespace {

// Converts the model of one declaration.
class unit_namer {
 public:
  // Without `groups` the count starts at 0 for this object; with it, the count goes on from
  // earlier calls.
  unit_namer(const schema& source, compiled_schema& target, rqname base,
             unit_groups* groups = nullptr)
      : source_(source),
        target_(target),
        base_(std::move(base)),
        groups_(groups),
        counter_(groups ? groups->counter : own_counter_) {}

  model_ptr convert(const model_ptr& type) {
    budget_.spend(work_budget::node_cost);
    check_reference(source_, type);
    // An interleave is returned whole, without a visit to its operands.
    if (type->is<EmptyModel>() || type->is<NoneModel>() || type->is<TypeRefModel>() ||
        type->is<InterleaveModel>()) {
      return type;
    }
    if (is_composite(type)) return convert_parts(type);
    if (groups_) {
      const auto known = groups_->known.find(type);
      if (known != groups_->known.end()) return fmkmodel(TypeRefModel{known->second}, type->loc);
    }
    // The name is taken before the content is converted, which gives an enclosing unit the lower
    // number although its definition is inserted after those inside it.
    const rgroup_symbol group = fresh_group();
    target_.insert_tnt({DefineType{group, convert_parts(type)}, bogus_finfo});
    if (groups_) groups_->known.emplace(type, group);
    return fmkmodel(TypeRefModel{group}, type->loc);
  }

  // A group that is a unit already needs no second name.
  model_ptr convert_definition(const model_ptr& type) {
    // Through convert(), a tuple or a reference to an attribute gets a fresh group, to which t
    // then refers. A local element stays the definition of t itself, and only its content moves:
    // integer content becomes _t_0.
    if (is_composite(type) || type->is<TypeRefModel>() || type->is<AttributeRef>() ||
        type->is<TupleModel>()) {
      return convert(type);
    }
    check_reference(source_, type);
    return convert_parts(type);
  }

 private:
  model_ptr convert_parts(const model_ptr& type) {
    return map_parts(type, [this](const model_ptr& part) { return convert(part); });
  }

  // A name may be taken by a declaration, or by a fresh group of some other declaration.
  rgroup_symbol fresh_group() {
    // A taken name is extended: if _t_0 exists, the next candidate is __t_0_1. The source is
    // searched too, since a declaration compiled later would otherwise hide the fresh group.
    rqname candidate = base_;
    for (;;) {
      candidate.local = '_' + candidate.local + '_' + std::to_string(counter_++);
      const auto group = rgroup_symbol::intern(candidate);
      if (!source_.find(group) && !target_.find(group)) return group;
    }
  }

  const schema& source_;
  compiled_schema& target_;
  rqname base_;
  unit_groups* groups_;
  std::size_t own_counter_ = 0;
  std::size_t& counter_;
  work_budget budget_;
};

// Element a leads to fresh names like __element_a_0, group a to _a_0.
template <name_role Role>
rqname base_name(resolved_symbol<Role> declared) {
  const char* mark = Role == name_role::element     ? "_element_"
                     : Role == name_role::attribute ? "_attribute_"
                                                    : "";
  return {declared.name().uri, mark + declared.name().local};
}

template <typename Declaration>
void compile_declaration(const schema& source, compiled_schema& target,
                         const Declaration& declaration) {
  const auto& [name, type] = declaration;
  // A declaration that a later one hides is only checked.
  std::optional<compiled_schema> discarded;
  // The list has every declaration of a name, while find() gives the latest. An earlier one goes
  // into a scratch schema, so an unknown reference in it still throws, but `target` gets none of
  // its groups.
  compiled_schema& into = *source.find(name.resolved()) == type ? target : discarded.emplace();
  unit_namer namer(source, into, base_name(name.resolved()));
  constexpr bool is_group = std::is_same_v<Declaration, DefineType>;
  into.insert_tnt(
      {Declaration{name, is_group ? namer.convert_definition(type) : namer.convert(type)},
       bogus_finfo});
}

template <typename Declaration>
void compile_all(const schema& source, compiled_schema& target,
                 const std::vector<sort_decl>& declarations) {
  for (const sort_decl& each : declarations) {
    if (const auto* declaration = std::get_if<Declaration>(&each.desc)) {
      compile_declaration(source, target, *declaration);
    }
  }
}

}  // namespace

compiled_schema compile_schema(const schema& source) {
  // A write to the source clears this. It is set only after everything has compiled, so a failure
  // is not remembered and the next call tries again.
  ref<const compiled_form>& remembered = source.derived().compiled;
  if (!remembered) {
    auto form = make_ref<compiled_form>();
    const std::vector<sort_decl> declarations = source.dump_schema();
    compile_all<DefineType>(source, form->types, declarations);
    compile_all<DefineElement>(source, form->types, declarations);
    compile_all<DefineAttribute>(source, form->types, declarations);
    remembered = std::move(form);
  }
  // Name and root can be assigned without clearing the remembered form, so each call takes them
  // from the source and sets them on a copy.
  compiled_schema compiled = remembered->types;
  compiled.name = source.name;
  compiled.root = source.root;
  return compiled;
}

model_ptr compile_model(const schema& source, compiled_schema& target, const rqname& base,
                        const model_ptr& type) {
  return unit_namer(source, target, base).convert(type);
}

model_ptr compile_model(const schema& source, compiled_schema& target, const rqname& base,
                        const model_ptr& type, unit_groups& groups) {
  // `groups` must stay with one `target`, because a known unit becomes a reference without its
  // group being inserted again.
  return unit_namer(source, target, base, &groups).convert(type);
}

}  // namespace korvu
