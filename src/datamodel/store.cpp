#include "datamodel/store.hpp"

#include <string>
#include <utility>

#include "foundations/hashing.hpp"

namespace korvu::store {
namespace {

using table = string_map<sequence>;

// Neither table is ever destroyed: freeing large documents would only delay the exit.
table& document_table() {
  static table& documents = *new table;
  return documents;
}

table& projected_document_table() {
  static table& documents = *new table;
  return documents;
}

const sequence* lookup(const table& documents, std::string_view uri) {
  const auto found = documents.find(uri);
  return found == documents.end() ? nullptr : &found->second;
}

}  // namespace

void add_document(std::string_view uri, sequence document) {
  document_table()[std::string(uri)] = std::move(document);
}

const sequence* lookup_document(std::string_view uri) { return lookup(document_table(), uri); }

void add_projected_document(std::string_view uri, sequence document) {
  projected_document_table()[std::string(uri)] = std::move(document);
}

const sequence* lookup_projected_document(std::string_view uri) {
  return lookup(projected_document_table(), uri);
}

}  // namespace korvu::store
