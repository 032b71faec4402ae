/*
 * Two tables for the whole process map a URI to its document, one for whole documents and one for
 * those pruned by the current projection paths. Lookups return pointers into the tables, so a
 * pointer must not be used after its entry is replaced, emptied or erased.
 */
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

// A forgotten document leaves the empty sequence behind.
table& projected_document_table() {
  static table& documents = *new table;
  return documents;
}

projection_paths& current_paths() {
  static projection_paths paths;
  return paths;
}

const sequence* lookup(const table& documents, std::string_view uri) {
  const auto found = documents.find(uri);
  // An entry with the empty sequence counts as missing.
  return found == documents.end() || found->second.empty() ? nullptr : &found->second;
}

}  // namespace

void add_document(std::string_view uri, sequence document) {
  document_table()[std::string(uri)] = std::move(document);
}

const sequence* lookup_document(std::string_view uri) { return lookup(document_table(), uri); }

void forget_document(std::string_view uri) {
  for (table* documents : {&document_table(), &projected_document_table()}) {
    if (const auto found = documents->find(uri); found != documents->end()) documents->erase(found);
  }
}

void add_projections(projection_paths paths) {
  using path_struct::paths_of_document;
  // Runs before current_paths() is overwritten, as it compares both sets. A document with equal
  // paths in both stays loaded; another is emptied in place, so its key remains.
  for (auto& [uri, document] : projected_document_table())
    if (paths_of_document(paths, uri) != paths_of_document(current_paths(), uri)) document = {};
  current_paths() = std::move(paths);
}

const projection_paths& get_projections() { return current_paths(); }

void add_projected_document(std::string_view uri, sequence document) {
  projected_document_table()[std::string(uri)] = std::move(document);
}

const sequence* lookup_projected_document(std::string_view uri) {
  return lookup(projected_document_table(), uri);
}

// True also for an entry that add_projections emptied, though the lookup gives null for it.
bool was_projected(std::string_view uri) { return projected_document_table().contains(uri); }

}  // namespace korvu::store
