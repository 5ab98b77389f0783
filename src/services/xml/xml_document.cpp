/*
 * Reads XML with libxml2 into XmlElement trees and writes such trees back as text. Parse checks
 * size, well-formedness, document type and root in that order, and then Convert copies the nodes,
 * so the result owns its strings and outlives the libxml2 document. Write recurses through
 * WriteElement and sends text through Escape.
 */
#include "services/xml/xml_document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace dp {
namespace {

// The document has its own deleter because freeing a parser context does not free the document it
// returned.
struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

const char* Text(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// count runs through the whole recursion and starts at 1 for the root, so with the limit of 200000
// a root with 199999 descendants passes and one more fails.
Status Convert(const xmlNode* node, XmlElement& out, std::size_t& count, const std::string& where) {
  out.name = Text(node->name);
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) {
      if (++count > XmlDocument::kMaxElements)
        return Fail(where + ": more than " + std::to_string(XmlDocument::kMaxElements) + " elements");
      out.children.emplace_back();
      // The reference to the new child stays valid, since the recursion adds to deeper vectors and
      // not to out.children.
      if (auto converted = Convert(child, out.children.back(), count, where); !converted) return converted;
    } else if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content) {
      // Pieces of text around child elements are joined: "a", a child, then "c" gives "ac". Blanks
      // and line breaks between children are kept as well.
      out.text += Text(child->content);
    }
  }
  return {};
}

// Quotes are escaped because the xmlns attribute value passes through here too. The cast to
// unsigned keeps UTF-8 bytes from 0x80 up from counting as control characters where char is
// signed.
void Escape(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Control characters other than tab and line breaks are not XML.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
        out += c;
    }
  }
}

void WriteElement(std::string& out, const XmlElement& element, int depth, std::string_view nameSpace) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  out += indent + "<" + element.name;
  if (!nameSpace.empty()) {
    out += " xmlns=\"";
    Escape(out, nameSpace);
    out += "\"";
  }
  // A leaf stays on one line, as added blanks would become part of its text when read back.
  if (element.children.empty()) {
    if (element.text.empty()) {
      out += "/>\n";
      return;
    }
    out += ">";
    Escape(out, element.text);
    out += "</" + element.name + ">\n";
    return;
  }
  out += ">\n";
  // Children get no xmlns of their own; they inherit the root's default namespace.
  for (const XmlElement& child : element.children) WriteElement(out, child, depth + 1, {});
  out += indent + "</" + element.name + ">\n";
}

}  // namespace

// The pointer leads into children, so it holds until that vector changes or the element goes.
const XmlElement* XmlElement::Child(std::string_view childName) const {
  for (const XmlElement& child : children) {
    if (child.name == childName) return &child;
  }
  return nullptr;
}

// A child that is there but empty gives an empty string, not the fallback.
std::string XmlElement::ChildText(std::string_view childName, std::string_view fallback) const {
  const XmlElement* child = Child(childName);
  return child ? child->text : std::string(fallback);
}

std::vector<const XmlElement*> XmlElement::ChildrenNamed(std::string_view childName) const {
  std::vector<const XmlElement*> found;
  for (const XmlElement& child : children) {
    if (child.name == childName) found.push_back(&child);
  }
  return found;
}

Result<XmlElement> XmlDocument::Parse(std::string_view text, const std::string& where) {
  // Comes before the cast to int below, which 8388608 bytes at most then fit.
  if (text.size() > kMaxBytes)
    return Fail(where + " is " + std::to_string(text.size()) + " bytes, more than " + std::to_string(kMaxBytes));
  std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
  if (!context) return Fail(where + ": out of memory");
  // No network, no entity substitution, no DTD loaded, no messages on stderr.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
  std::unique_ptr<xmlDoc, DocFree> doc(
      xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()), where.c_str(), nullptr, options));
  // libxml2 can return a document and still have recorded an error, so both are looked at; mere
  // warnings pass.
  const xmlError* error = xmlCtxtGetLastError(context.get());
  if (!doc || (error && error->level >= XML_ERR_ERROR)) {
    std::string message = error && error->message ? error->message : "not XML";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    const int line = error ? error->line : 0;
    return Fail(where + " is not well-formed XML" + (line > 0 ? " at line " + std::to_string(line) : "") + ": " +
                message);
  }
  if (doc->intSubset || doc->extSubset) return Fail(where + ": a document type declaration is not accepted");
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root) return Fail(where + " has no root element");
  XmlElement tree;
  std::size_t count = 1;
  if (auto converted = Convert(root, tree, count, where); !converted) return std::unexpected(converted.error());
  return tree;
}

std::string XmlDocument::Write(const XmlElement& root, std::string_view nameSpace) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  WriteElement(out, root, 0, nameSpace);
  return out;
}

}  // namespace dp
