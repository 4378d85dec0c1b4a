// Read parameters, fast-check and load records, the report object, the host's loader, kept
// parsed data and the operation state.
#include "kernel/QxReading.h"

#include "kernel/QxContext.h"
#include "src/object/KernelState.h"

#include <cstring>
#include <string>
#include <utility>

namespace {

// The current report, the file loader and the last parsed data live in this shared state.
QxKernelState& State() {
  return KernelState();
}

// Turns null text into an empty string, because building a std::u16string from a null pointer is
// undefined.
std::u16string Text(const QxWideString& s) {
  return s.Text() != nullptr ? s.Text() : u"";
}

void RecordUndefinedCall(std::string call) {
  // Calls made while no report is current go unrecorded.
  if (QxLoadReport* report = State().reading) report->undefinedCalls.push_back(std::move(call));
}

}  // namespace

// Does no work beyond noting the call in the current report, and returns 0.
int QxKernelImport5711(QxReadParameters*, bool, bool, bool, bool) {
  RecordUndefinedCall("QxKernelImport5711");
  return 0;
}
int QxKernelImport5710(QxReadParameters*, bool, bool, bool, bool, bool) {
  RecordUndefinedCall("QxKernelImport5710");
  return 0;
}

QxInfoFastCheck::QxInfoFastCheck(const QxFileInformation& information) : path_(information.path) {}
QxInfoFastCheck::QxInfoFastCheck(const QxWideString& path) : path_(path) {}

QxInfoLoadFile::QxInfoLoadFile(const QxWideString& path, QxLoadReport* report) : report_(report) {
  file_.path = path;
}

QxLoadReport::~QxLoadReport() {
  // Clears the shared pointer so that it does not dangle, but leaves it alone if a later report
  // has taken over.
  if (State().reading == this) State().reading = nullptr;
}

// Makes this the current report until another one starts or this one is destroyed. The block
// number is logged as text, so block 3 adds "StartRead block 3".
void QxLoadReport::StartRead(const QxWideString& name, const QxFileInformation&, int block) {
  formatName = Text(name);
  undefinedCalls.push_back("StartRead block " + std::to_string(block));
  State().reading = this;
}

void QxLoadReport::ReportFile(const QxWideString& modelName, const TString& version, double unit) {
  const char* bytes = version.GetText();
  files.push_back({Text(modelName), bytes != nullptr ? bytes : "", unit});
}

void QxLoadReport::AddStatistics(int, int, int converted, int failed, int notImplemented,
                                 const QxWideString& name) {
  statistics.push_back({Text(name), converted, failed, notImplemented});
}

void QxLoadReport::EndStatistics(int, int converted, int failed, int notImplemented) {
  totals = {u"", converted, failed, notImplemented};
  statisticsEnded = true;
}

// Finds the counts for a kind, or appends zeroed ones. Use the reference before asking for another
// kind, since adding one may move the storage.
QxLoadReport::BodyCounts& QxLoadReport::Body(int kind) {
  for (auto& [k, counts] : bodies) {
    if (k == kind) return counts;
  }
  bodies.push_back({kind, {}});
  return bodies.back().second;
}

void QxLoadReport::AddReadBody(int kind, int count, int faces) {
  BodyCounts& b = Body(kind);
  b.read += count;
  // Zero or negative face counts are left out of the sum; count itself is added as given.
  if (faces > 0) b.faces += faces;
}

void QxLoadReport::AddConvertedBody(int madeKind, int, int count, int faces) {
  // Counted under the kind that was made, so a body read as one kind and converted to another
  // shows up in two records.
  BodyCounts& b = Body(madeKind);
  b.converted += count;
  if (faces > 0) b.faces += faces;
}

void QxLoadReport::AddLostBody(int kind, int count) {
  Body(kind).lost += count;
}

int QxLoadReport::LostBodies() const {
  int lost = 0;
  for (const auto& entry : bodies)
    lost += entry.second.lost;
  return lost;
}

void QxSetFileLoader(QxFileLoader loader) {
  State().loader = std::move(loader);
}

// Hands the work to the loader installed by QxSetFileLoader. Without a loader or model, status is
// -1. A non-zero status from the loader also returns 1, and loaderCode is set on success alone.
int QxLoadFileIntoModel(const QxReadParameters&, int, QxModelFile* model, QxLoadReport*, int modellerType,
                        const QxWideString& path, int, int, bool,
                        QxTArray<QxSmartPtr<QxModelFileEntry>>& entries, int& loaderCode, int& status, bool,
                        bool, bool) {
  const QxFileLoader& loader = State().loader;
  if (!loader || model == nullptr) {
    status = -1;
    return 1;
  }
  status = loader(path, modellerType, *model, entries);
  if (status != 0) return 1;
  loaderCode = modellerType;
  return 0;
}

KvParsedData::KvParsedData() {
  // The most recently constructed object becomes the target of QxWriteParsedData.
  State().lastParsedData = this;
}

KvParsedData::~KvParsedData() {
  if (State().lastParsedData == this) State().lastParsedData = nullptr;
}

// Follows the fwrite convention of returning the number of elements written; 0 means there was no
// target, no buffer or an overflowing size.
std::size_t QxWriteParsedData(const void* buffer, std::size_t size, std::size_t count, void*) {
  KvParsedData* target = State().lastParsedData;
  if (target == nullptr || buffer == nullptr) return 0;
  // Testing size first avoids a division by zero; a zero size appends nothing and still returns
  // count.
  if (size != 0 && count > static_cast<std::size_t>(-1) / size) return 0;
  target->Append(buffer, size * count);
  return count;
}

int QxSourceForQxg::Attach(QxgObjectWithAdditionalData* object, int sourceIndex) {
  if (object == nullptr) return 1;
  auto* source = new QxSourceForQxg(sourceIndex);
  if (source == nullptr) return 2;
  // Owned, so the entry takes a reference when it is added; copied, so copies of the object carry
  // the same source.
  auto* entry = new QxAdditionalDataEntry(kAdditionalDataType, source, true, true);
  if (entry == nullptr) {
    // No entry holds the source yet, so it is deleted directly.
    delete source;
    return 2;
  }
  return object->AddAdditionalData(entry);
}

void QxgStartOperation(double) {
  ++State().operationDepth;
}

void QxgStopOperation() {
  // An unmatched stop is ignored, so the depth does not fall below zero.
  if (State().operationDepth > 0) --State().operationDepth;
}

int QxgOperationDepth() {
  return State().operationDepth;
}
