#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "services/result.h"

namespace dp {

// One element of an XML document: its local name (without a namespace
// prefix), its text (the text directly inside it, entities resolved) and
// its child elements in order. Plain data: any thread.
struct XmlElement {
  std::string name;
  std::string text;
  std::vector<XmlElement> children;

  // The first child of that name, or null.
  const XmlElement* Child(std::string_view childName) const;
  // The text of the first child of that name; fallback when there is none.
  std::string ChildText(std::string_view childName, std::string_view fallback = {}) const;
  // Every child of that name.
  std::vector<const XmlElement*> ChildrenNamed(std::string_view childName) const;
};

// XML documents of other programs (libxml2), read into XmlElement trees and
// written back out. The reader never reaches the network or the file system
// on the document's say: a document with a document type declaration is
// refused (no external or internal entities to expand), as is one past
// kMaxBytes, kMaxElements or libxml2's own nesting limit. A refusal says
// where: the line of the fault and the parser's message.
//
// Stateless: any thread but the audio thread.
class XmlDocument {
 public:
  static constexpr std::size_t kMaxBytes = 8u << 20;
  static constexpr std::size_t kMaxElements = 200'000;

  // where names the document in messages (its path).
  static Result<XmlElement> Parse(std::string_view text, const std::string& where);
  // UTF-8 text with an XML declaration, two blanks an indent, the root
  // carrying xmlns = nameSpace when it is not empty. Text is escaped.
  static std::string Write(const XmlElement& root, std::string_view nameSpace = {});
};

}  // namespace dp
