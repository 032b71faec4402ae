// Short ways to load, build, find and write nodes.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "datamodel/axes.hpp"
#include "datamodel/constructors.hpp"
#include "datamodel/load.hpp"
#include "datamodel/serialization.hpp"
#include "foundations/conf.hpp"

namespace korvu::test {

// Keeps comments and processing instructions, and writes the compact layout.
class with_nodes : public testing::Test {
 protected:
  with_nodes() {
    conf::settings().pi_and_comments_on = true;
    conf::settings().xquery_whitespace_on = true;
  }
  ~with_nodes() override { conf::settings() = {}; }
};

inline item number(int value) { return item::of<AtomicInt>(value); }
// The value of a sequence that is one xs:int.
inline std::int32_t int_value(const sequence& value) {
  return value.single().get_atomic().get<AtomicInt>();
}
inline item text(std::string_view value) { return item::of<AtomicString>(value); }

inline node load_text(std::string_view xml) {
  return load::load_xml_document(any_uri::process_uri("file:d.xml"), parseutil::parseXMLString(xml))
      .single()
      .get_node();
}

inline node element(const std::string& name, const sequence& content = {}) {
  return datamodel::elemNode(relem_symbol::intern({{}, name}), content);
}

inline node element(const std::string& name, const node& only) { return element(name, item(only)); }

inline node attribute(const std::string& name, const sequence& content) {
  return datamodel::attrNode(rattr_symbol::intern({{}, name}), content);
}

inline sequence step(const node& start, axis direction, const node_filter& filter = {}) {
  sequence found;
  datamodel::append_step(direction, start, filter, found);
  return found;
}

// The step with a test for a local name in any namespace.
inline sequence step(const node& start, axis direction, const std::string& local) {
  return step(start, direction, {direction, NameTest<rqname>{{namespace_uri::wildcard(), local}}});
}

// The first descendant element of that local name.
inline node find(const node& start, const std::string& local) {
  return step(start, axis::descendant, local).head().get_node();
}

// The items as a result, without the last line end.
inline std::string written(const sequence& value) {
  std::string result = bprintf(datamodel::fserialize_result, value);
  result.pop_back();
  return result;
}
inline std::string written(const node& value) { return written(item(value)); }

inline std::string repeated(std::string_view piece, int times) {
  std::string whole;
  for (int done = 0; done < times; ++done) whole += piece;
  return whole;
}

}  // namespace korvu::test
