/*
 * Cuts the text of an instrument into regions that carry their inherited opcodes. Parse blanks the
 * comments, walks the text line by line and passes headers, definitions and opcodes to a Builder
 * in the order they stand. The Builder keeps one opcode map for each open level and merges them
 * into a finished region when the next header comes. The last region has no header after it, so
 * Parse must call Flush at the end. The first error ends the parse and no regions are returned.
 */
#include "kits/sfz_text.h"

#include <algorithm>
#include <cctype>

namespace dp {
namespace {

// Checked only after a definition has been put into a value; a long value without one passes.
constexpr std::size_t kMaxValueChars = 4096;
constexpr std::size_t kMaxDefines = 256;

// The carriage return counts as blank, so Trim takes it off lines that end in a pair of breaks.
// The line feed is missing because Parse has cut the lines by then.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
// The dollar sign lets a name with a variable in it read as an opcode, but Opcode replaces
// variables in values only, so such a name stays as written.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string LineOf(int line) { return "line " + std::to_string(line); }

// The text with its comments blanked out, line breaks kept so every line
// keeps its number.
Result<std::string> WithoutComments(std::string_view text) {
  // Characters are overwritten, not removed, so words on either side of a block comment stay
  // apart.
  std::string out(text);
  int line = 1;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\n') ++line;
    if (out[i] == '\0') return Fail(LineOf(line) + ": a byte 0, this is no text");
    if (out[i] != '/' || i + 1 >= out.size()) continue;
    if (out[i + 1] == '/') {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
      // Steps back so that the loop's own step lands on the line break and counts it.
      --i;
    } else if (out[i + 1] == '*') {
      const int opened = line;
      const std::size_t close = out.find("*/", i + 2);
      if (close == std::string::npos) return Fail(LineOf(opened) + ": a comment \"/*\" is never closed");
      for (std::size_t j = i; j < close + 2; ++j) {
        if (out[j] == '\n') {
          ++line;
        } else {
          out[j] = ' ';
        }
      }
      i = close + 1;
    }
  }
  return out;
}

bool IsKnown(std::string_view name) {
  return std::ranges::find(SfzText::kKnownOpcodes, name) != std::end(SfzText::kKnownOpcodes);
}

// Where the value that starts at from ends: at the next header, at the next
// "name=" after a blank, or at the end of the line.
std::size_t ValueEnd(std::string_view line, std::size_t from) {
  // In "sample=Kick Hard.wav key=36" the blank before "Hard.wav" is passed over, as the name there
  // stops at a dot and not at "="; the blank before "key=" ends the value.
  for (std::size_t i = from; i < line.size(); ++i) {
    if (line[i] == '<') return i;
    if (!IsBlank(line[i])) continue;
    std::size_t j = i;
    while (j < line.size() && IsBlank(line[j])) ++j;
    std::size_t k = j;
    while (k < line.size() && IsNameChar(line[k])) ++k;
    if (k > j && k < line.size() && line[k] == '=') return i;
  }
  return line.size();
}

// Holds the open levels and the definitions while Parse walks the text. It writes into the
// caller's SfzText, which must outlive it.
class Builder {
 public:
  Builder(SfzText& out, std::size_t maxRegions) : out_(out), maxRegions_(maxRegions) {}

  Status Header(std::string_view name, int line) {
    // The open region has to be merged before the maps below are cleared, or it would lose what it
    // inherits.
    if (auto flushed = Flush(); !flushed) return flushed;
    scope_ = Scope::Other;
    if (name == "control") {
      scope_ = Scope::Control;
    } else if (name == "global") {
      scope_ = Scope::Global;
      // A header starts its own level afresh and empties the ones beneath it, so a new <global>
      // also ends the master and group before it. default_path and the definitions stay.
      global_.clear();
      master_.clear();
      group_.clear();
    } else if (name == "master") {
      scope_ = Scope::Master;
      master_.clear();
      group_.clear();
    } else if (name == "group") {
      scope_ = Scope::Group;
      group_.clear();
    } else if (name == "region") {
      scope_ = Scope::Region;
      region_ = {};
      region_.line = line;
    } else {
      out_.ignored.insert("<" + std::string(name) + ">");
    }
    return {};
  }

  // Every value is looked through for every definition: their number is held down.
  Status Define(std::string name, std::string value, int line) {
    // At the limit a known name may still be given a new value, which then holds for the opcodes
    // after it.
    if (defines_.size() >= kMaxDefines && !defines_.contains(name))
      return Fail(LineOf(line) + ": more than " + std::to_string(kMaxDefines) + " #defines");
    defines_[std::move(name)] = std::move(value);
    return {};
  }

  Status Opcode(const std::string& name, std::string value, int line) {
    // The longest name first, so "$KICK2" is not read as "$KICK" and a "2".
    for (auto define = defines_.rbegin(); define != defines_.rend(); ++define) {
      // The search goes on behind the text just put in, so a definition whose value holds its own
      // name is not expanded without end. Names that sort earlier are still replaced inside that
      // text.
      for (std::size_t at = value.find(define->first); at != std::string::npos;
           at = value.find(define->first, at + define->second.size())) {
        value.replace(at, define->first.size(), define->second);
        // Definitions that name each other can double a value at every step.
        if (value.size() > kMaxValueChars)
          return Fail(LineOf(line) + ": the value of " + name + " grows past " + std::to_string(kMaxValueChars) +
                      " characters with its #defines");
      }
    }
    Store(name, std::move(value));
    return {};
  }

  // Files a value under the open header. Within one level a repeated opcode overwrites the earlier
  // one.
  void Store(const std::string& name, std::string value) {
    switch (scope_) {
      case Scope::Control:
        if (name == "default_path") {
          defaultPath_ = std::move(value);
        } else {
          out_.ignored.insert(name);
        }
        return;
      case Scope::Other:
        return;  // its header is named already
      case Scope::None:
        out_.ignored.insert(name);
        return;
      case Scope::Global:
      case Scope::Master:
      case Scope::Group:
      case Scope::Region:
        break;
    }
    if (!IsKnown(name)) {
      out_.ignored.insert(name);
      return;
    }
    Current()[name] = std::move(value);
  }

  // Closes the open region, if there is one. Setting the scope to None first means that a second
  // call adds nothing.
  Status Flush() {
    if (scope_ != Scope::Region) return {};
    scope_ = Scope::None;
    if (out_.regions.size() >= maxRegions_) {
      return Fail(LineOf(region_.line) + ": more than " + std::to_string(maxRegions_) + " regions");
    }
    SfzText::Region merged;
    merged.line = region_.line;
    // Goes from the outermost level to the region, so the nearer value overwrites: volume=-6 in
    // <global> and volume=-3 in <group> give the region -3. An empty value overwrites too.
    for (const auto* level : {&global_, &master_, &group_, &region_.opcodes}) {
      for (const auto& [name, value] : *level) merged.opcodes[name] = value;
    }
    // Still the path that held when the region opened, since the <control> header needed to change
    // it flushes the region first.
    merged.defaultPath = defaultPath_;
    out_.regions.push_back(std::move(merged));
    return {};
  }

 private:
  // None is the state before the first header, where opcodes are listed as ignored. Other is a
  // header without use here: its name is listed and its opcodes are dropped silently.
  enum class Scope { None, Control, Global, Master, Group, Region, Other };

  // Store calls this only for the four levels that hold opcodes, so the default case is the
  // region.
  std::map<std::string, std::string>& Current() {
    switch (scope_) {
      case Scope::Global:
        return global_;
      case Scope::Master:
        return master_;
      case Scope::Group:
        return group_;
      default:
        return region_.opcodes;
    }
  }

  SfzText& out_;
  std::size_t maxRegions_;
  Scope scope_ = Scope::None;
  std::map<std::string, std::string> global_, master_, group_;
  SfzText::Region region_;
  std::string defaultPath_;
  std::map<std::string, std::string> defines_;
};

}  // namespace

// The line views point into the blanked copy, which therefore lives until the walk is over; the
// copy kept its line breaks, so the numbers in messages match the source.
Result<SfzText> SfzText::Parse(std::string_view source, std::size_t maxRegions) {
  auto text = WithoutComments(source);
  if (!text) return std::unexpected(text.error());
  SfzText out;
  Builder builder(out, maxRegions);
  std::string_view rest = *text;
  for (int number = 1;; ++number) {
    const std::size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    const std::string_view trimmed = Trim(line);
    if (trimmed.starts_with('#')) {
      std::size_t end = 1;
      while (end < trimmed.size() && IsNameChar(trimmed[end])) ++end;
      const std::string_view directive = trimmed.substr(0, end);
      // This rest is what follows the directive and hides the loop's own rest, which already
      // points at the next line.
      const std::string_view rest = Trim(trimmed.substr(end));
      const std::size_t blank = rest.find_first_of(" \t");
      // A definition needs both a name and a value: "#define $KICK 36" is taken, "#define $KICK"
      // alone is listed as ignored.
      if (directive == "#define" && rest.starts_with('$') && blank != std::string_view::npos) {
        if (auto defined =
                builder.Define(std::string(rest.substr(0, blank)), std::string(Trim(rest.substr(blank))), number);
            !defined)
          return std::unexpected(defined.error());
      } else {
        out.ignored.insert(std::string(directive));
      }
      // Skips the test for the last line below; after a directive that ends the text, the next
      // round sees an empty line and stops there.
      continue;
    }
    std::size_t i = 0;
    while (i < line.size()) {
      if (IsBlank(line[i])) {
        ++i;
        continue;
      }
      if (line[i] == '<') {
        const std::size_t close = line.find('>', i);
        // A header must close on the line it opens.
        if (close == std::string_view::npos) return Fail(LineOf(number) + ": a header \"<\" is never closed");
        if (auto opened = builder.Header(Trim(line.substr(i + 1, close - i - 1)), number); !opened)
          return std::unexpected(opened.error());
        i = close + 1;
        continue;
      }
      std::size_t nameEnd = i;
      while (nameEnd < line.size() && IsNameChar(line[nameEnd])) ++nameEnd;
      if (nameEnd == i || nameEnd >= line.size() || line[nameEnd] != '=') {
        std::size_t wordEnd = i;
        while (wordEnd < line.size() && !IsBlank(line[wordEnd])) ++wordEnd;
        return Fail(LineOf(number) + ": \"" + std::string(line.substr(i, wordEnd - i)) + "\" is no opcode=value");
      }
      const std::size_t valueEnd = ValueEnd(line, nameEnd + 1);
      if (auto stored = builder.Opcode(std::string(line.substr(i, nameEnd - i)),
                                       std::string(Trim(line.substr(nameEnd + 1, valueEnd - nameEnd - 1))), number);
          !stored)
        return std::unexpected(stored.error());
      // Lies behind the "=" at least, so each round moves forward even when the value is empty.
      i = valueEnd;
    }
    if (newline == std::string_view::npos) break;
  }
  if (auto flushed = builder.Flush(); !flushed) return std::unexpected(flushed.error());
  return out;
}

}  // namespace dp
