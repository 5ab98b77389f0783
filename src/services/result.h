#pragma once

#include <expected>
#include <string>
#include <utility>

namespace dp {

// An error says what failed and where: the path, the id, the entry, the byte.
struct Error {
  std::string message;
};

// An operation that can fail returns its value or an Error. Plain data: any
// thread.
template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string message) { return std::unexpected(Error{std::move(message)}); }

}  // namespace dp
