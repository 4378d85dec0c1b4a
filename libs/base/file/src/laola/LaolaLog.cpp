// Logging of the compound-document reader.
//
// The logger class is not part of the library yet: until it is, the reader writes nothing,
// which is also what it does without a logger (the design-file read installs none).
#include "LaolaLog.h"

#include "base/file/laola/TLaolaFile.h"

namespace laola {

bool Passes(const TLogger*, int) {
  return false;
}
void Log(TLogger*, int, const char*, ...) {}
void LogError(TLogger*, const char*, const char*, int, const char*) {}
void LogHex(TLogger*, int, const std::uint8_t*, std::size_t) {}
void LogInts(TLogger*, int, const std::vector<std::int32_t>&) {}

Block::Block(TLogger* logger, int level) : logger_(logger), level_(level), open_(false) {}
Block::~Block() = default;

}  // namespace laola

void TLaolaFile::LoggerDeleter::operator()(TLogger*) const {}
