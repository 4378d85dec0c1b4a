// Problems met while converting one design file, counted per (message, type, code) and sent to
// the host as one summary line each when the logger goes, at the end of the treatment pass.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/TString.h"
#include "dgn/DgnObject.h"
#include "murvel/utils/Problems.h"

namespace murvel::utils {

class DgnPerFileLogger {
 public:
  // Problem types: 0 information, 1 warning, 2 error; others are sent as errors.
  static constexpr std::uint32_t kInformation = 0;
  static constexpr std::uint32_t kWarning = 1;
  static constexpr std::uint32_t kError = 2;

  struct MessageKey {
    std::int32_t code;
    std::int32_t type;
    std::string message;
  };
  // Message (bytes, a prefix first), then type, then code; looked up without a copy.
  struct KeyOrder {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      const int byMessage = std::string_view(a.message).compare(std::string_view(b.message));
      if (byMessage != 0) return byMessage < 0;
      if (a.type != b.type) return a.type < b.type;
      return a.code < b.code;
    }
  };

  explicit DgnPerFileLogger(TString path) : path_(std::move(path)) {}
  ~DgnPerFileLogger();
  // The destructor reports: a copy would report twice.
  DgnPerFileLogger(const DgnPerFileLogger&) = delete;
  DgnPerFileLogger& operator=(const DgnPerFileLogger&) = delete;

  void AddMessage(std::uint32_t type, std::uint32_t code, std::string_view message);
  // One line per key to the host, in key order; the map is empty afterwards.
  void PrintSummary();

  const std::map<MessageKey, std::uint32_t, KeyOrder>& Entries() const { return entries_; }

 private:
  struct Probe {
    std::int32_t code;
    std::int32_t type;
    std::string_view message;
  };

  TString path_;
  std::map<MessageKey, std::uint32_t, KeyOrder> entries_;
};

// Base of every reader and creator that works on one file: the file's logger, not owned.
class DgnPerFileLoggerHolder {
 public:
  explicit DgnPerFileLoggerHolder(DgnPerFileLogger* logger) : logger_(logger) {}
  virtual ~DgnPerFileLoggerHolder() = default;

  DgnPerFileLogger* GetLogger() const { return logger_; }
  // Counts one problem; nothing without a logger.
  void AddMessage(std::uint32_t type, std::uint32_t code, std::string_view message) const {
    if (logger_) logger_->AddMessage(type, code, message);
  }
  // Counts one problem of the table.
  void Count(Problem problem) const {
    const ProblemRow& row = RowOf(problem);
    AddMessage(static_cast<std::uint32_t>(row.type), row.code, row.text);
  }
  // Counts one problem whose row's text is followed by `detail`.
  void Count(Problem problem, std::string_view detail) const {
    const ProblemRow& row = RowOf(problem);
    std::string text(row.text);
    text += detail;
    AddMessage(static_cast<std::uint32_t>(row.type), row.code, text);
  }
  // The element as the parser class T (a pointer or a shared pointer, as given), else none with
  // the mismatch counted as `problem`.
  template <class T, class Element>
  auto CastOrCount(const Element& element, Problem problem) const {
    auto cast = DgnCast<T>(element);
    if (!cast) Count(problem);
    return cast;
  }

 protected:
  DgnPerFileLogger* logger_;
};

}  // namespace murvel::utils
