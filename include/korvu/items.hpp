// The objects in which items cross the interface.
//
// An object is an immutable wrapper around one atomic value or one node. It keeps the node's whole
// tree alive, and the tree is freed with the last object that points into it. Wrapping never
// copies: a node that is passed in and comes back in a result is the same node.
//
// Every function and constructor throws Wrong_Args for a null object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvu {
class atomic_value;
class node;
}  // namespace korvu

namespace korvu::api {

// The engine's own values. A host can only hand them from one object to another.
using AtomicHandle = std::shared_ptr<const korvu::atomic_value>;
using NodeHandle = std::shared_ptr<const korvu::node>;

class Item {
 public:
  virtual ~Item() = default;

  // The text of an atomic value, or all the text within a node. As everywhere in Korvu, character
  // and entity references stand as the document wrote them.
  virtual std::string string_value() const = 0;
  // "Atomic", "document", "element", "attribute", "text", "comment" or "processing-instruction".
  virtual std::string_view item_kind() const = 0;
  // Each throws Internal_Error when the object holds the other sort of item.
  virtual NodeHandle getNode() const = 0;
  virtual AtomicHandle getAtomic() const = 0;
};

using ItemPtr = std::shared_ptr<const Item>;
using Items = std::vector<ItemPtr>;

// Each concrete class is made from host values, or from a handle. The kind of what a handle holds
// is not tested.

class Atomic : public Item {
 public:
  std::string string_value() const override;
  std::string_view item_kind() const override { return "Atomic"; }
  NodeHandle getNode() const override;
  AtomicHandle getAtomic() const override { return value_; }

 protected:
  explicit Atomic(AtomicHandle value);

 private:
  AtomicHandle value_;
};

class QName final : public Atomic {
 public:
  // The empty URI is no namespace.
  QName(std::string_view uri, std::string_view local_name);
  explicit QName(AtomicHandle value) : Atomic(std::move(value)) {}

  std::string uri() const;
  std::string local_name() const;
};

class String final : public Atomic {
 public:
  explicit String(std::string_view text);
  explicit String(AtomicHandle value) : Atomic(std::move(value)) {}
};

class Untyped final : public Atomic {
 public:
  explicit Untyped(std::string_view text);
  explicit Untyped(AtomicHandle value) : Atomic(std::move(value)) {}
};

class AnyURI final : public Atomic {
 public:
  // Throws URI_Error for a text that is no URI.
  explicit AnyURI(std::string_view text);
  explicit AnyURI(AtomicHandle value) : Atomic(std::move(value)) {}
};

class Boolean final : public Atomic {
 public:
  explicit Boolean(bool truth);
  explicit Boolean(AtomicHandle value) : Atomic(std::move(value)) {}
};

class Int final : public Atomic {
 public:
  // Throws Wrong_Args outside -1073741824 to 1073741823.
  explicit Int(std::int64_t number);
  explicit Int(AtomicHandle value) : Atomic(std::move(value)) {}
};

class Integer final : public Atomic {
 public:
  explicit Integer(std::int64_t number);
  explicit Integer(AtomicHandle value) : Atomic(std::move(value)) {}
};

class Decimal final : public Atomic {
 public:
  explicit Decimal(std::int64_t whole_number);
  explicit Decimal(AtomicHandle value) : Atomic(std::move(value)) {}
};

class Float final : public Atomic {
 public:
  explicit Float(double number);
  explicit Float(AtomicHandle value) : Atomic(std::move(value)) {}
};

class Double final : public Atomic {
 public:
  explicit Double(double number);
  explicit Double(AtomicHandle value) : Atomic(std::move(value)) {}
};

class Node : public Item {
 public:
  std::string string_value() const override;
  NodeHandle getNode() const override { return node_; }
  AtomicHandle getAtomic() const override;

 protected:
  explicit Node(NodeHandle held);

 private:
  NodeHandle node_;
};

class Document final : public Node {
 public:
  // Not supported: this always throws Prototype_Error. Load a document, or let a query build one.
  explicit Document(const Items& children);
  explicit Document(NodeHandle held) : Node(std::move(held)) {}

  std::string_view item_kind() const override { return "document"; }
};

class Element final : public Node {
 public:
  // Adjacent texts among the children merge. Throws Wrong_Args for a name that is no XML name.
  Element(const std::shared_ptr<const QName>& name, const Items& attributes, const Items& children);
  explicit Element(NodeHandle held) : Node(std::move(held)) {}

  std::string_view item_kind() const override { return "element"; }
};

// The classes below take the string value of the objects that they are given.

class Attribute final : public Node {
 public:
  // Throws Wrong_Args for a name that is no XML name, or that would declare a namespace.
  Attribute(const std::shared_ptr<const QName>& name, const ItemPtr& value);
  explicit Attribute(NodeHandle held) : Node(std::move(held)) {}

  std::string_view item_kind() const override { return "attribute"; }
};

class Text final : public Node {
 public:
  explicit Text(const ItemPtr& content);
  explicit Text(NodeHandle held) : Node(std::move(held)) {}

  std::string_view item_kind() const override { return "text"; }
};

class Comment final : public Node {
 public:
  // Throws Wrong_Args for content that holds "--" or ends in "-".
  explicit Comment(const ItemPtr& content);
  explicit Comment(NodeHandle held) : Node(std::move(held)) {}

  std::string_view item_kind() const override { return "comment"; }
};

class ProcessingInstruction final : public Node {
 public:
  // Throws Wrong_Args for a target that is no XML name, and for a value that holds "?>".
  ProcessingInstruction(const ItemPtr& target, const ItemPtr& value);
  explicit ProcessingInstruction(NodeHandle held) : Node(std::move(held)) {}

  std::string_view item_kind() const override { return "processing-instruction"; }
};

// Making objects: the constructors above, shared.

std::shared_ptr<const QName> xs_QName(std::string_view uri, std::string_view local_name);
std::shared_ptr<const String> xs_string(std::string_view text);
std::shared_ptr<const Untyped> xs_untyped(std::string_view text);
std::shared_ptr<const AnyURI> xs_anyURI(std::string_view text);
std::shared_ptr<const Boolean> xs_boolean(bool truth);
std::shared_ptr<const Int> xs_int(std::int64_t number);
std::shared_ptr<const Integer> xs_integer(std::int64_t number);
std::shared_ptr<const Decimal> xs_decimal(std::int64_t whole_number);
std::shared_ptr<const Float> xs_float(double number);
std::shared_ptr<const Double> xs_double(double number);

std::shared_ptr<const Element> element(const std::shared_ptr<const QName>& name,
                                       const Items& attributes, const Items& children);
std::shared_ptr<const Attribute> attribute(const std::shared_ptr<const QName>& name,
                                           const ItemPtr& value);
std::shared_ptr<const Text> text(const ItemPtr& content);
std::shared_ptr<const Comment> comment(const ItemPtr& content);
std::shared_ptr<const ProcessingInstruction> processing_instruction(const ItemPtr& target,
                                                                    const ItemPtr& value);

// Reading nodes. Each throws Internal_Error for an atomic object.

// Null for a node that has no parent.
std::shared_ptr<const Node> parent(const ItemPtr& of);
Items children(const ItemPtr& of);
Items attributes(const ItemPtr& of);
// As item_kind, but "processing instruction" is written with a blank.
std::string_view node_kind(const ItemPtr& of);
// Null for a document, a text or a comment.
std::shared_ptr<const QName> node_name(const ItemPtr& of);
std::string string_value(const ItemPtr& of);
// The values that validation gave the node, or else its text as one Untyped.
Items typed_value(const ItemPtr& of);
// Not supported: these two always throw Internal_Error.
Items base_uri(const ItemPtr& of);
Items namespace_nodes(const ItemPtr& of);

// Narrowing: a new object of the class that fits what the given one holds. Each throws
// Internal_Error when it holds something else.

std::shared_ptr<const Node> get_node(const ItemPtr& object);
std::shared_ptr<const Atomic> get_atomicvalue(const ItemPtr& object);
std::shared_ptr<const Element> get_element(const ItemPtr& object);
std::shared_ptr<const Attribute> get_attribute(const ItemPtr& object);
std::shared_ptr<const String> get_xs_string(const ItemPtr& object);

}  // namespace korvu::api
