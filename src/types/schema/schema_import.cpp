// The names of a schema's elements and attributes are compared by their local part, in any case.
#include "types/schema/schema_import.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "foundations/error.hpp"
#include "foundations/stack_guard.hpp"
#include "foundations/whitespace.hpp"
#include "parsing/xml/xml_astutil.hpp"
#include "types/schema/predefined_types.hpp"

namespace korvu::schemamapping {
namespace {

using optional_text = std::optional<std::string_view>;

// Keys are in lower case because map_type lowercases the local part before comparing. Two keys may
// share a model: "integer" and "decimal" both give AtomicDecimal.
constexpr std::array<std::pair<std::string_view, atomic_type>, 7> built_in_types{{
    {"string", AtomicString},
    {"integer", AtomicDecimal},
    {"float", AtomicFloat},
    {"boolean", AtomicBoolean},
    {"decimal", AtomicDecimal},
    {"int", AtomicInt},
    {"double", AtomicDouble},
}};

// The declarations that become named types, each with its complaint about a missing name.
constexpr std::array<std::pair<std::string_view, const char*>, 4> type_declarations{{
    {"complextype", "Not a valid schema, toplevel complexType without name attribute."},
    {"simpletype", "Not a valid schem, toplevel simpleType without name attribute."},
    {"group", "Not a valid schema, toplevel group without a name attribute"},
    {"attributegroup", "Not a valid schema: AttributGroup"},
}};

// For documents that break the rules of a schema; `unsupported` is for constructs that are
// recognised but not handled. Both are noreturn, which lets map_use and map_group end in a call to
// one of them instead of a return.
[[noreturn]] void invalid(std::string message) {
  throw error::query(error::Internal_Error, std::move(message));
}

[[noreturn]] void unsupported(std::string message) {
  throw error::query(error::Prototype_Error, std::move(message));
}

std::string lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  }
  return lower;
}

// Takes "{uri}local", "prefix:local" or a bare name. The brace is looked for first, since a URI
// may itself hold colons: "{a:b}int" gives "int". With neither mark, npos + 1 wraps round to 0 and
// the whole name is returned.
std::string_view local_part(std::string_view name) {
  const std::size_t brace = name.find('}');
  return name.substr((brace != std::string_view::npos ? brace : name.find(':')) + 1);
}

std::string kind_of(xml_node element) { return lowercase(element.element_name().name().local); }

// An element of the schema document. Reading it warns about the children that are dropped.
class component {
 public:
  // `kind` is declared before `element_` and so is initialised first; that is why it is computed
  // from the parameter and not from the member. Child nodes that are not elements are skipped
  // without a warning.
  explicit component(xml_node element) : kind(kind_of(element)), element_(element) {
    for (const xml_node child : element.children()) {
      if (child.kind() != ElementNode) continue;
      const std::string child_kind = kind_of(child);
      if (child_kind == "annotation") {
        error::eprintf_warning("Annotation is ignored.");
      } else if (child_kind == "anyattribute") {
        error::eprintf_warning("Anyattribute is ignored.");
      } else {
        children.push_back(child);
      }
    }
  }

  // `name` is in lower case.
  optional_text attribute(std::string_view name) const {
    // Lowercasing keeps the length, so comparing sizes first avoids building a string for most
    // mismatches. An attribute for which declared_prefix finds a prefix is passed over, so x:name
    // does not count as name. The result is a view and owns no characters.
    for (const xml_node each : element_.attributes()) {
      const uqname& written = each.attribute_name().name();
      if (written.local.size() == name.size() && lowercase(written.local) == name &&
          !xml_astutil::declared_prefix(written)) {
        return each.text();
      }
    }
    return std::nullopt;
  }

  std::string_view required(std::string_view name, const char* complaint) const {
    const optional_text value = attribute(name);
    if (!value) invalid(complaint);
    return *value;
  }

  // In lower case; map_sort_decl and map_group compare it with lower-case literals.
  std::string kind;
  // Only the child elements that were kept, in document order. Each is wrapped in a component of
  // its own when it is mapped, so warnings about deeper levels come at that point.
  std::vector<xml_node> children;

 private:
  xml_node element_;
};

// Bounds are only told apart as far as this.
enum class count { zero, one, other, unbounded };

// Classifies the text without converting it, so a number of any length is accepted and cannot
// overflow. "+01" is one, "-0" is zero, "7" is other, and a lone sign or an empty text is invalid.
count count_of(std::string_view text) {
  if (lowercase(text) == "unbounded") return count::unbounded;
  std::string_view digits = text.substr(text.starts_with('-') || text.starts_with('+') ? 1 : 0);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    invalid("Invalid schema: Invalid bounds: \"" + std::string(text) + "\" is not an integer");
  }
  // When there are only zeros the search returns npos, which min cuts down to the length: "000"
  // leaves nothing and counts as zero, while "007" leaves "7".
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty()) return count::zero;
  // The sign was stripped above, so it has to be looked at again here, or "-1" would pass for one.
  return digits == "1" && !text.starts_with('-') ? count::one : count::other;
}

model_ptr repeated(model_ptr body, occurrence_range range) {
  return fmkmodel(Occurrence{std::move(body), range.min, range.max});
}

// Wraps the body according to its bounds, or returns it bare when it occurs exactly once. Bounds
// from 0 to 5 become star and bounds from 2 to 5 become plus, so the model can admit more
// repetitions than the document states.
model_ptr map_bound(model_ptr body, const component& particle) {
  constexpr const char* wrong_bounds = "Invalid schema: Invalid bounds";
  const optional_text min_text = particle.attribute("minoccurs");
  const optional_text max_text = particle.attribute("maxoccurs");
  if (!max_text) {
    // With no maxOccurs the upper bound is 1, so only 0 and 1 make sense as a minimum. The text
    // itself is compared here, not its count, so "01" is refused.
    if (!min_text || min_text == "1") return body;
    if (min_text != "0") invalid(wrong_bounds);
    return repeated(std::move(body), occurrence::optional);
  }
  if (!min_text) {
    const bool is_once = count_of(*max_text) == count::one;
    return repeated(std::move(body), is_once ? occurrence::one : occurrence::plus);
  }
  const count min = count_of(*min_text);
  // An unbounded minimum leaves room for no maximum but unbounded. It must be dealt with before
  // the test for a minimum other than zero further down, which would turn it into plus.
  if (min == count::unbounded) {
    if (lowercase(*max_text) != "unbounded") invalid(wrong_bounds);
    return repeated(std::move(body), {occurrence::unbounded, occurrence::unbounded});
  }
  const count max = count_of(*max_text);
  if (min == count::one && max == count::one) return body;
  if (min != count::zero) return repeated(std::move(body), occurrence::plus);
  // From here on the minimum is zero. A maximum of zero drops the body altogether: the particle is
  // replaced by the empty sequence.
  if (max == count::zero) return typeutil::empty_sequence_type();
  return repeated(std::move(body), max == count::one ? occurrence::optional : occurrence::star);
}

// An attribute may be left out unless `use` says otherwise, so a missing `use` gives the same
// optional occurrence as "optional". The values are compared as written, with their case.
model_ptr map_use(model_ptr attribute, optional_text use) {
  if (!use || use == "optional") return repeated(std::move(attribute), occurrence::optional);
  if (use == "required") return attribute;
  if (use == "prohibited") unsupported("'use' attribute value 'prohibited' is not supported");
  invalid("Invalid schema: Invalid value of 'use' attribute");
}

// Looks through one Occurrence, because map_use wraps an optional attribute in one and leaves a
// required one bare.
bool is_attribute_use(const model_ptr& member) {
  const auto* optional = member->as<Occurrence>();
  const model_ptr& unit = optional ? optional->body : member;
  return unit->is<AttributeRef>() || unit->is<LocalAttribute>();
}

// Folds a list into binary models that nest to the right: a, b, c becomes Pair{a, Pair{b, c}}. A
// single member is returned as it is, without a pair, and an empty list gives `if_empty`.
template <typename Pair>
model_ptr nested_right(std::vector<model_ptr> members, const model_ptr& if_empty) {
  if (members.empty()) return if_empty;
  model_ptr nested = members.back();
  // The first pop removes the member that `nested` was started from; each later one removes the
  // member just moved from, so no moved-from pointer is read.
  for (members.pop_back(); !members.empty(); members.pop_back()) {
    nested = fmkmodel(Pair{std::move(members.back()), std::move(nested)});
  }
  return nested;
}

model_ptr choice_of(std::vector<model_ptr> members) {
  return nested_right<ChoiceModel>(std::move(members), typeutil::empty_choice_type());
}

// Global declarations enter through map_sort_decl. Everything below them goes through map_group,
// which reaches itself again by way of content, declared_type and map_children. Names are interned
// unresolved, so a reference may come before the declaration that it means.
class importer {
 public:
  explicit importer(const namespace_prefix& prefix) : prefix_(prefix) {}

  // Complex types, simple types, groups and attribute groups all become DefineType, so they share
  // one space of names. Any kind that is not in the table and is neither an element nor an
  // attribute is refused.
  decltype(sort_decl::desc) map_sort_decl(const component& declaration) const {
    if (declaration.kind == "element") {
      const auto name = declaration.required("name", "Not a valid schema: Element declaration");
      return DefineElement{uelem_symbol::intern(map_name(name)), declared_type(declaration)};
    }
    if (declaration.kind == "attribute") return global_attribute(declaration);
    for (const auto& [kind, complaint] : type_declarations) {
      if (declaration.kind != kind) continue;
      const uqname name = map_name(declaration.required("name", complaint));
      return DefineType{ugroup_symbol::intern(name), content(declaration)};
    }
    unsupported("Element name, " + declaration.kind + ", is not yet supported");
  }

 private:
  // Accepts a name with neither `use` nor `ref`. A `ref` on its own is reported as unsupported,
  // and so is a declaration with none of these attributes; the other combinations are invalid.
  DefineAttribute global_attribute(const component& declaration) const {
    const optional_text name = declaration.attribute("name");
    const bool has_use = declaration.attribute("use").has_value();
    if (name && !has_use && !declaration.attribute("ref")) {
      return {uattr_symbol::intern(map_name(*name)), declared_type(declaration)};
    }
    if (name || has_use || declaration.attribute("type")) invalid("Not a valid schema: Type");
    unsupported("Not support globle attribute referrence");
  }

  model_ptr map_group(const component& part) const {
    // The recursion is as deep as the nesting of the document, which has no fixed limit.
    check_stack();
    const std::string& kind = part.kind;
    if (kind == "sequence") return map_bound(content(part), part);
    // A choice uses its children in document order; it does not go through `content`, which would
    // move attributes to the front.
    if (kind == "choice") return map_bound(choice_of(map_children(part)), part);
    if (kind == "element") return map_bound(particle<ElementRef, LocalElement>(part), part);
    if (kind == "attribute") {
      return map_use(particle<AttributeRef, LocalAttribute>(part), part.attribute("use"));
    }
    if (kind == "group") {
      const optional_text name = part.attribute("ref");
      return name ? map_bound(group_reference(*name), part) : content(part);
    }
    if (kind == "complextype" || kind == "simpletype" || kind == "complexcontent") {
      return content(part);
    }
    // The result is the base type alone. The children are never mapped, so no facet narrows it.
    if (kind == "restriction") {
      return map_type(part.required(
          "base", "Invalid schema: 'restriction' element without a 'base' attribute"));
    }
    if (kind == "list") {
      const std::string_view item = part.required(
          "itemtype", "Invalid schema, 'list' element without a 'itemType' attribute");
      return repeated(map_type(item), occurrence::star);
    }
    if (kind == "union") return map_union(part);
    if (kind == "extension") unsupported("extension attribute value 'prohibited' is not supported");
    invalid("Invalid schema: " + kind + " element is found");
  }

  // A reference to a global element or attribute, or the declaration of a local one.
  template <typename Reference, typename Local>
  model_ptr particle(const component& part) const {
    using unresolved = decltype(Reference().name.unresolved());
    const optional_text name = part.attribute("name");
    const optional_text target = part.attribute("ref");
    // A reference must stand without a name or a type. The check below then refuses the remaining
    // mixtures, such as ref with name, and a particle that has neither.
    if (target && !name && !part.attribute("type")) {
      return fmkmodel(Reference{unresolved::intern(map_name(*target))});
    }
    if (target || !name) invalid("Invalid schema: Invalid attributes of 'element' element");
    return fmkmodel(
        Local{.name = unresolved::intern(map_name(*name)), .content = declared_type(part)});
  }

  model_ptr map_union(const component& part) const {
    std::string_view names = part.required(
        "membertypes", "Invalid schema, 'union' element without a 'memberTypes' attribute");
    std::vector<model_ptr> members;
    // Each round must start at the first character of a name: a length of zero would remove
    // nothing, and the loop would not end.
    while (!(names = whitespace::remove_whitespace(names)).empty()) {
      const auto length =
          std::find_if(names.begin(), names.end(), whitespace::white) - names.begin();
      members.push_back(map_type(names.substr(0, length)));
      names.remove_prefix(length);
    }
    // Types listed in memberTypes come first, then those declared inline. For "xs:int xs:string"
    // and no children the result is a choice between AtomicInt and AtomicString.
    return choice_of(map_children(part, std::move(members)));
  }

  // Appends them to `models`.
  std::vector<model_ptr> map_children(const component& parent,
                                      std::vector<model_ptr> models = {}) const {
    for (const xml_node child : parent.children) models.push_back(map_group(component(child)));
    return models;
  }

  // XML Schema lists the attributes last. In a content model they come first, or the element would
  // not be a subtype of xs:AnyElement.
  model_ptr content(const component& parent) const {
    std::vector<model_ptr> members = map_children(parent);
    // The partition is stable, so the order within the attributes and within the rest survives:
    // element a, attribute x, element b becomes x, a, b. It runs after mapping because
    // is_attribute_use examines models.
    std::stable_partition(members.begin(), members.end(), is_attribute_use);
    return nested_right<SequenceModel>(std::move(members), typeutil::empty_sequence_type());
  }

  // A type attribute takes precedence, and inline content is then not visited. With neither,
  // `content` has no members and gives the empty sequence.
  model_ptr declared_type(const component& declaration) const {
    const optional_text type = declaration.attribute("type");
    return type ? map_type(*type) : content(declaration);
  }

  // Built-in types are recognised by local part alone, whatever the prefix and case. Any other
  // name becomes a group reference in its original spelling.
  model_ptr map_type(std::string_view name) const {
    const std::string local = lowercase(local_part(name));
    for (const auto& [built_in, type] : built_in_types) {
      if (local == built_in) return fmkmodel(AtomicModel{type});
    }
    return group_reference(name);
  }

  model_ptr group_reference(std::string_view name) const {
    return fmkmodel(TypeRefModel{ugroup_symbol::intern(map_name(name))});
  }

  // Splits at the first colon: "po:item" has prefix po and local part item, while "item" takes the
  // prefix given to the importer.
  uqname map_name(std::string_view name) const {
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) return {prefix_, std::string(name)};
    return {namespace_prefix(name.substr(0, colon)), std::string(name.substr(colon + 1))};
  }

  // Held by reference, so the caller's prefix must outlive the importer.
  const namespace_prefix& prefix_;
};

}  // namespace

imported_schema map_xml_schema(const namespace_prefix& prefix, const parsed_document& document) {
  const component root(document.root());
  if (root.kind != "schema") {
    invalid("Not a valid schema: schema element is not found at the toplevel.");
  }
  imported_schema imported{
      namespace_uri(root.required("targetnamespace", "Target namespace is missing."))};
  const importer reader(prefix);
  for (const xml_node child : root.children) {
    // The declarations have no position in a query, hence the placeholder location. The first one
    // that cannot be mapped throws, and nothing is returned for those before it.
    imported.declarations.push_back({reader.map_sort_decl(component(child)), bogus_finfo});
  }
  return imported;
}

occurrence_bound bound_of_string(std::string_view text) {
  if (lowercase(text) == "unbounded") return occurrence::unbounded;
  std::int64_t bound = 0;
  const char* last = text.data() + text.size();
  const auto [end, problem] = std::from_chars(text.data(), last, bound);
  // from_chars reports empty text and overflow through `problem`, and stops early at trailing
  // characters: for "5x" `end` is one short of `last`. It takes no plus sign, so "+5" is refused
  // here although count_of accepts it.
  if (problem != std::errc() || end != last) invalid("Not a valid schema: Bound");
  return bound;
}

}  // namespace korvu::schemamapping
