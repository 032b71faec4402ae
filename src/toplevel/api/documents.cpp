// Reading and writing XML for a host. Its documents bypass the store, so it alone keeps them alive.
#include <ostream>

#include "datamodel/load.hpp"
#include "datamodel/serialization.hpp"
#include "datamodel/validation.hpp"
#include "toplevel/api/boundary.hpp"
#include "toplevel/api/context_state.hpp"

namespace korvu::api {

Items load_document(const std::string& file_name) {
  return for_host([&] {
    return to_objects(load::load_xml_document(any_uri::get_base_uri(),
                                              parseutil::parseXML(file_name, blank_texts::strip)));
  });
}

Items load_document_validate(const Context& context, const std::string& file_name) {
  return for_host([&] {
    const context_prolog& prolog = *context.state()->prolog;
    event_stream events = sax::open_xml_stream_from_file(file_name, error_dialect::tree);
    return to_objects(validation::validate_document_at_its_root(prolog.typing.schemaenv(),
                                                                any_uri::get_base_uri(), events));
  });
}

std::string serialize_to_string(const Items& items) {
  return for_host([&] { return datamodel::serialize_value("", to_sequence(items)); });
}

void serialize_to_output_channel(std::ostream& out, const Items& items) {
  const std::string text = serialize_to_string(items);
  for_host([&] {
    if (!(out << text).flush()) throw error::system("Cannot write to the output channel");
  });
}

// A value that cannot be written leaves the file as it was.
void serialize_to_file(const std::string& file_name, const Items& items) {
  for_host([&] {
    const sequence value = to_sequence(items);
    formatter out(output_channel::deferred(file_name));
    datamodel::fserialize_value(out, "", value);
    out.channel().commit();
  });
}

}  // namespace korvu::api
