// The input is an XML Schema, a line "%%", and a document. The schema is imported and compiled, its
// elements are compared, and the document is validated with each of them as the root.
#include "datamodel/serialization.hpp"
#include "datamodel/validation.hpp"
#include "fuzzing.hpp"
#include "parsing/xml/sax.hpp"
#include "toplevel/loading.hpp"
#include "types/algebra/simplification.hpp"
#include "types/algebra/typeutil.hpp"
#include "types/schema/compilation.hpp"
#include "types/schema/schema_import.hpp"

namespace korvu::fuzzing {
namespace {

// The line ends belong to the separator, so a "%%" within a longer line does not split the input.
constexpr std::string_view separator = "\n%%\n";

// Takes the schema by value, because each root is set in a copy of its own. Each check is wrapped
// separately, so one that is refused does not keep the later ones from running.
void exercise(schema types, relem_symbol root, std::string_view document) {
  const model_ptr element = fmkmodel(ElementRef{root});
  unless_refused([&] { return typeutil::is_element(types, element); });
  unless_refused([&] {
    return typeutil::is_subtype_of(types, types.get_element(root), types.get_element(root));
  });
  unless_refused(
      [&] { return simplification::rec_simplify_ty(types, typeutil::recfactor(types, element)); });
  types.root = root;
  unless_refused([&] {
    event_stream events = sax::open_xml_stream_from_string(document, error_dialect::tree);
    return datamodel::serialize_value("", validation::validate_document(types, {}, events));
  });
}

}  // namespace

void try_input(std::string_view input) {
  static const context_prolog prelude = toputils::load_context_default();
  // Without a separator, find gives npos and split becomes the input's size: all of it is schema,
  // and the document is empty. For "S", the separator and "D", split is 1 and the document starts
  // at 1 + 4 = 5.
  const std::size_t split = std::min(input.find(separator), input.size());
  const std::string_view document = input.substr(std::min(split + separator.size(), input.size()));

  unless_refused([&] {
    const namespace_prefix prefix("t");
    const imported_schema imported =
        schemamapping::map_xml_schema(prefix, parseutil::parseXMLString(input.substr(0, split)));
    const nsenv env = prelude.namespaces.add_ns(prefix, imported.target_namespace);
    schema types = prelude.typing.schemaenv();
    types.insert_and_resolve_bulk(env, imported.declarations);
    compile_schema(types);
    for (const sort_decl& declaration : types.dump_schema()) {
      if (const auto* element = std::get_if<DefineElement>(&declaration.desc)) {
        exercise(types, element->name.resolved(), document);
      }
    }
    // The result goes into an optional, which cannot hold void, so the lambda has to return
    // something.
    return true;
  });
}

}  // namespace korvu::fuzzing
