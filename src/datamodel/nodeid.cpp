/*
 * Keeps the counter behind document identifiers and two process-wide tables that map XML IDs to
 * nodes and back. Registering an ID fills both tables, and each lookup reads one of them.
 */
#include "datamodel/nodeid.hpp"

#include <map>
#include <unordered_map>
#include <utility>

#include "foundations/error.hpp"

namespace korvu::nodeids {
namespace {

docid next_docid = 0;

struct id_tables {
  std::map<std::pair<docid, std::string>, nodeid> nodes;
  std::unordered_map<nodeid, std::string> ids;
};

id_tables& tables() {
  static id_tables all;
  return all;
}

}  // namespace

docid new_docid() { return next_docid++; }

nodeid build_nodeid_with_ID(docid document, node_index preorder, std::string_view id) {
  const nodeid node{document, preorder};
  // An ID already taken leaves its entry as it was, and the throw comes before the second table is
  // touched.
  if (!tables().nodes.try_emplace({document, std::string(id)}, node).second) {
    throw error::query(error::Datamodel, "Node with ID : " + std::string(id) +
                                             " already exists in document " +
                                             std::to_string(document));
  }
  // A node registered under "a" and then "b" is found by either, but this table keeps only "b".
  tables().ids[node] = id;
  return node;
}

nodeid node_lookup_from_IDREF(docid document, std::string_view id) {
  const auto found = tables().nodes.find({document, std::string(id)});
  if (found == tables().nodes.end()) {
    throw error::query(error::Datamodel, "No node with ID : " + std::string(id) + " in document " +
                                             std::to_string(document));
  }
  return found->second;
}

// Having no ID is an ordinary answer here, whereas an unknown ID makes node_lookup_from_IDREF
// throw.
std::optional<std::string> lookup_external_identifier(nodeid node) {
  const auto found = tables().ids.find(node);
  if (found == tables().ids.end()) return std::nullopt;
  return found->second;
}

void clear_id_tables() {
  next_docid = 0;
  tables() = {};
}

}  // namespace korvu::nodeids
