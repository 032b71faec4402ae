/*
 * Documents are kept in memory under their URIs, and values are saved to files and read back. The
 * fixture builds one value with many kinds of items and a file name of its own; its tests save
 * that value, or write bytes by hand, and load the result. Damage is tried twice: with the
 * checksum left as it was, where each change must be refused, and with a matching one, where the
 * reader itself has to cope.
 */
#include "datamodel/store.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "datamodel/deletion.hpp"
#include "datamodel/equality.hpp"
#include "datamodel/marshal.hpp"
#include "datamodel/marshal/format.hpp"
#include "datamodel/node_values.hpp"
#include "datamodel/tuple.hpp"
#include "foundations/files.hpp"
#include "foundations/values/lexical_forms.hpp"
#include "support/failures.hpp"
#include "support/nodes.hpp"

namespace korvu::test {
namespace {

using namespace datamodel;

TEST(store, keeps_projected_documents_apart_and_takes_uris_as_written) {
  const node document = load_text("<a/>");
  store::add_document("d.xml", item(document));
  EXPECT_TRUE(nodeEqual(store::lookup_document("d.xml")->single().get_node(), document));
  // The URI is compared as a string, so a different spelling of the same path finds nothing.
  EXPECT_EQ(store::lookup_document("./d.xml"), nullptr);
  EXPECT_EQ(store::lookup_projected_document("d.xml"), nullptr);
}

class saved_value : public with_nodes {
 protected:
  saved_value() {
    const node document = load_text(
        "<r xmlns:s='urn:s' xmlns:k='urn:k'><gone/><s:a x='1'>t<!--c--><?p v?></s:a></r>");
    // A node is deleted first, so that the tree to be saved is an edited one and not just as
    // parsed.
    delete_node_with_children(item(find(document, "gone")));
    // The second item lies inside the third, so saving must keep them in one tree. A third, and
    // 0.1 + 0.2, which is not the double nearest to 0.3, come back equal only if no digits are
    // lost.
    value = {element("n", number(1)), find(document, "a"), document,
             item::of<AtomicDecimal>(decimal(1) / decimal(3)), item::of<AtomicDouble>(0.1 + 0.2)};
    for (const auto& [type, spelled] : {std::pair{AtomicInteger, "-123456789012345678901234567890"},
                                        {AtomicDateTime, "2002-11-15T10:30:01.25-05:00"},
                                        {AtomicQName, "xml:lang"},
                                        {AtomicAnyURI, "http://h/"},
                                        {AtomicBoolean, "true"},
                                        {AtomicGDay, "---01"}}) {
      value.push_back(datatypes::value_of_untyped(nsenv::empty_nsenv(), type, spelled));
    }
  }
  ~saved_value() override { std::remove(file.c_str()); }

  std::string failure_on(const std::string& bytes) const {
    // The stream is a temporary, so the file is closed at the end of this statement, before it is
    // read.
    std::ofstream(file, std::ios::binary) << bytes;
    // Writing the value walks through its nodes, so an error that shows up only on use is caught
    // as well.
    return failure_of([&] { written(store::get_from_file(stem)); });
  }

  sequence value;
  // The process's own, so that test runs side by side do not share it.
  const std::string stem = testing::TempDir() + "korvu-" + std::to_string(getpid()) + "-" +
                           testing::UnitTest::GetInstance()->current_test_info()->name();
  // The store is given the stem and adds this ending itself. The member is built from stem and so
  // has to be declared after it.
  const std::string file = stem + ".dm.marshal";
};

TEST_F(saved_value, comes_back_with_its_values_its_sharing_and_its_order) {
  const uqname field{namespace_prefix("p"), "f"};
  store::store_in_file(stem, create_tuple(make_tuple_shape({field}), {value}));
  const sequence read = store::get_from_file(stem).single().get_tuple().access(field);
  EXPECT_TRUE(value_eq(read, value));
  EXPECT_TRUE(nodeEqual(read[1].get_node().root(), read[2].get_node()));
  // The element n was built after the document, and the order between the two trees must outlast
  // the file although n is first in the sequence.
  EXPECT_TRUE(nodeFollows(read[0].get_node(), read[2].get_node()));
  EXPECT_EQ(test::int_value(typed_value(read[0].get_node())), 1);
  EXPECT_EQ(written(read[2]), written(value[2]));  // with the declaration that no name uses
}

// The files of the first version have no namespace declarations.
TEST_F(saved_value, reads_files_of_the_first_version) {
  std::string bytes(marshal::first_signature);
  const auto add_number = [&](std::uint64_t number) {
    // Eight bytes, lowest first: 1 becomes a byte 1 and seven zero bytes.
    for (int shift = 0; shift < 64; shift += 8) bytes += static_cast<char>(number >> shift);
  };
  add_number(1);                            // one tree:
  bytes += static_cast<char>(ElementNode);  //   an element,
  bytes += static_cast<char>(DefaultElementPrefix);
  add_number(0);  //   without a prefix,
  add_number(0);  //   in no namespace,
  // The length of the name that follows.
  add_number(1);
  bytes += 'e';   //   named e,
  add_number(0);  //   with no typed value
  bytes += static_cast<char>(marshal::end_mark);
  add_number(1);                                  // the value: one item,
  bytes += static_cast<char>(marshal::node_tag);  //   the root of that tree
  add_number(0);
  add_number(0);
  // The sum covers the bytes so far, so it must come last.
  add_number(marshal::checksum(bytes));
  std::ofstream(file, std::ios::binary) << bytes;
  EXPECT_EQ(written(store::get_from_file(stem)), "<e/>");
}

TEST_F(saved_value, is_refused_when_cut_or_changed_anywhere) {
  store::store_in_file(stem, value);
  const std::string bytes = read_file(file);
  for (std::size_t position = 0; position < bytes.size(); ++position) {
    std::string changed = bytes;
    // Flipping the lowest bit gives a different byte whatever was there, so no round tests an
    // unchanged file.
    changed[position] ^= 1;
    ASSERT_EQ(failure_on(changed), "Datamodel: Damaged data model file " + file);
    // The cut lengths start at zero, so an empty file is covered too.
    ASSERT_EQ(failure_on(bytes.substr(0, position)), "Datamodel: Damaged data model file " + file);
  }
}

// Many such files are sound. The others must fail as errors, which is all that failure_on catches.
TEST_F(saved_value, is_read_safely_when_the_checksum_is_forged) {
  store::store_in_file(stem, value);
  const std::string bytes = read_file(file);
  int refused = 0;
  for (std::size_t position = 0; position < bytes.size() - marshal::number_size; ++position) {
    for (const char forged : {'\0', '\1', '\2', '\x7f', '\xff'}) {
      // Drops the stored checksum; a matching one is added below, so the reader gets past that
      // check to the forged byte.
      std::string changed = bytes.substr(0, bytes.size() - marshal::number_size);
      changed[position] = forged;
      const std::uint64_t sum = marshal::checksum(changed);
      for (int shift = 0; shift < 64; shift += 8) changed += static_cast<char>(sum >> shift);
      refused += failure_on(changed) != "no error";
    }
  }
  EXPECT_GT(refused, 0);
  // Five tries are made for each byte before the checksum. Some must succeed: a forged byte may
  // equal the one it replaces, which leaves the file as it was.
  EXPECT_LT(refused, 5 * (std::ssize(bytes) - 8));
}

}  // namespace
}  // namespace korvu::test
