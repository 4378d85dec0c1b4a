// What the host hands a reader and what the reader reports: read parameters with assembly
// search items, the file search, fast-check and load-information records, the report object,
// the host's own file loader, kept parsed data, and the kernel's operation and abort state.
#pragma once

#include "base/QxWideString.h"
#include "base/TString.h"
#include "kernel/QxEntity.h"
#include "kernel/QxModel.h"
#include "kernel/QxTArray.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A place to look for referenced files: a folder, or a file whose folder is searched.
struct QxAssemblySearchItem {
  QxWideString path;
  QxWideString extension;  // not used by the search
  int flags = 0;
};

class QxReadParameters {
 public:
  static constexpr std::int32_t kStructureOnly = -2;
  static constexpr std::int32_t kOneBodyPerFace = 0;

  std::int32_t mode = 1;              // -2 structure only; 0 one body per face
  std::uint8_t keepParsedData = 0;    // non-zero: converted bodies are kept as text
  std::int32_t startOfReadBlock = 0;  // handed to the report object's StartRead
  QxTArray<QxAssemblySearchItem> searchItems;
};

// The kernel's preparation of read parameters before a read; the stand-in needs none and only
// records the call in the report of the read in progress.
int QxKernelImport5711(QxReadParameters* parameters, bool, bool, bool, bool);
int QxKernelImport5710(QxReadParameters* parameters, bool, bool, bool, bool, bool);

// A file search over search paths and items. A found file has one spelling: a search path's
// own spelling when it names the same file, else the first spelling this process gave for it.
class QxAssemblySearchData {
 public:
  // Adds a search path (a file path, whose folder is searched, or a folder).
  int AddSearchPath(const QxWideString& path, const QxWideString& extension, int flags);
  QxTArray<QxAssemblySearchItem>& GetItems() { return items_; }
  // Looks for `target`: as given; then its last component in each search path's folder, in
  // order. Only regular files match. Off Windows backslashes separate and case is ignored.
  // Answers 0 and the path in `found`, or 1 when there is no such file.
  int FindFile(const QxWideString& target, QxWideString& found) const;

 private:
  QxTArray<QxAssemblySearchItem> items_;
};

class QxInfoFastCheck {
 public:
  explicit QxInfoFastCheck(const QxFileInformation& information);
  explicit QxInfoFastCheck(const QxWideString& path);
  const QxWideString& GetFileName() const { return path_; }
  int GetStatus() const { return status_; }
  void SetStatus(int status) { status_ = status; }
  void SetVersion(const TString& version) { version_ = version; }
  const TString& GetVersion() const { return version_; }

 private:
  QxWideString path_;
  int status_ = 0;
  TString version_;
};

class QxLoadReport;

// What the host gives a read: the file, the read parameters and the report object.
class QxInfoLoadFile {
 public:
  QxInfoLoadFile() = default;
  explicit QxInfoLoadFile(const QxWideString& path, QxLoadReport* report = nullptr);
  QxFileInformation& GetFileInformation() { return file_; }
  const QxFileInformation& GetFileInformation() const { return file_; }
  QxReadParameters& GetReadParameters() { return parameters_; }
  QxLoadReport* GetLoadReport() const { return report_; }
  void SetLoadReport(QxLoadReport* report) { report_ = report; }

 private:
  QxFileInformation file_;
  QxReadParameters parameters_;
  QxLoadReport* report_ = nullptr;
};

// The host's report object: it records what readers tell it, for the host to show.
class QxLoadReport {
 public:
  struct Statistic {
    std::u16string name;
    int converted = 0, failed = 0, notImplemented = 0;
  };
  struct FileReport {
    std::u16string modelName;
    std::string version;
    double unit = 0.0;
  };
  struct BodyCounts {
    int read = 0, converted = 0, lost = 0, faces = 0;
  };

  QxLoadReport() = default;
  QxLoadReport(const QxLoadReport&) = default;
  QxLoadReport& operator=(const QxLoadReport&) = default;
  ~QxLoadReport();

  void StartRead(const QxWideString& formatName, const QxFileInformation& information, int block);
  // Calls that readers make before the statistics; they have no effect but their record.
  void PreStatisticsA() { undefinedCalls.emplace_back("PreStatisticsA"); }
  void PreStatisticsB() { undefinedCalls.emplace_back("PreStatisticsB"); }
  void BeginRead() { ++readsBegun; }
  void BeginFile() { ++filesBegun; }
  void ReportFile(const QxWideString& modelName, const TString& version, double unit);
  void BeginStatistics(int section) { statisticsSection = section; }
  void AddStatistics(int section, int reserved, int converted, int failed, int notImplemented,
                     const QxWideString& name);
  void EndStatistics(int reserved, int converted, int failed, int notImplemented);
  void AddReadBody(int kind, int count, int faces);
  void AddConvertedBody(int madeKind, int readKind, int count, int faces);
  void AddLostBody(int kind, int count);

  std::u16string formatName;
  int readsBegun = 0, filesBegun = 0, statisticsSection = 0;
  // In call order: the start-of-read block ("StartRead block N"), the kernel's read-parameter
  // preparations ("QxKernelImport5711", "QxKernelImport5710") and the pre-statistics calls.
  std::vector<std::string> undefinedCalls;
  std::vector<FileReport> files;
  std::vector<Statistic> statistics;
  Statistic totals;
  bool statisticsEnded = false;
  // By body kind.
  std::vector<std::pair<int, BodyCounts>> bodies;
  int LostBodies() const;

 private:
  BodyCounts& Body(int kind);
};

// The host's own file loader. The stand-in refuses every file (status -1, result 1) unless a
// loader was installed, so that readers exercise their own routes; tests install one.
using QxFileLoader = std::function<int(const QxWideString& path, int modellerType, QxModelFile& model,
                                       QxTArray<QxSmartPtr<QxModelFileEntry>>& entries)>;
void QxSetFileLoader(QxFileLoader loader);

int QxLoadFileIntoModel(const QxReadParameters& parameters, int reserved1, QxModelFile* model,
                        QxLoadReport* report, int modellerType, const QxWideString& path, int reserved2,
                        int reserved3, bool reserved4, QxTArray<QxSmartPtr<QxModelFileEntry>>& entries,
                        int& loaderCode, int& status, bool reserved5, bool reserved6, bool reserved7);

// Kept transmit text of one body, attached to its B-rep data as additional data 2013.
class KvParsedData : public QxMemoryManageableObject {
  QX_CLASS(KvParsedData, 1000600, QxMemoryManageableObject)
 public:
  static constexpr int kAdditionalDataType = 2013;
  KvParsedData();
  ~KvParsedData() override;
  void Append(const void* bytes, std::size_t size) { text_.append(static_cast<const char*>(bytes), size); }
  const std::string& GetText() const { return text_; }
  void SetXtIndex(int index) { xt_index_ = index; }
  int GetXtIndex() const { return xt_index_; }

 private:
  std::string text_;
  int xt_index_ = 0;
};

// fwrite-shaped output: appends size x count bytes to the KvParsedData made last (the stream
// is not used). Answers count, or 0 when there is no such object.
std::size_t QxWriteParsedData(const void* buffer, std::size_t size, std::size_t count, void* stream);

// The source of a kernel geometry object: a graphics record and the index of the node it came
// from, attached as additional data.
class QxSourceForQxg : public QxMemoryManageableObject {
  QX_CLASS(QxSourceForQxg, 1000610, QxMemoryManageableObject)
 public:
  static constexpr int kAdditionalDataType = 2014;
  explicit QxSourceForQxg(int sourceIndex) : source_index_(sourceIndex) {}
  // Attaches a new record for `sourceIndex` to `object`; answers 0, non-zero for null.
  static int Attach(QxgObjectWithAdditionalData* object, int sourceIndex);
  QxGraphics graphics;
  int GetSourceIndex() const { return source_index_; }

 private:
  int source_index_;
};

// Long kernel operations: a start with an expected amount and a stop per start. Whether the
// host asked to stop is QxContext::IsStopRequested.
void QxgStartOperation(double amount);
void QxgStopOperation();
int QxgOperationDepth();
